#include "screens/web/VisitWebViewController.h"

#include "platform/core/UserDefaults.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/web/WebPage.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/GlobalVar.h"

#include <QDebug>
#include <QVBoxLayout>

VisitWebViewController::VisitWebViewController(QObject* parent) : ViewControllerBase(parent) {}

QString VisitWebViewController::addressFor(const QString& vipUrl, int longitude, int latitude) {
    return QStringLiteral("%1?jd=%2&wd=%3").arg(vipUrl).arg(longitude).arg(latitude);
}

platform::web::WebPage* VisitWebViewController::webView() {
    // Made when first needed: the web engine starts only once the tab is
    // shown, not with the main tab screen.
    if (!webView_) makeWebView();
    return webView_;
}

void VisitWebViewController::viewDidLoad() {
    setTitle(platform::UserDefaults::standard().stringOr(keys::VipName, QString()));
    setLeftBarButton({QStringLiteral("返回"), {}, [this] { backAction(); }});
    setRightBarButton({QStringLiteral("刷新"), {}, [this] { refreshAction(); }});
}

void VisitWebViewController::makeWebView() {
    webView_ = new platform::web::WebPage(view());
    // The page fills the room between the navigation bar and the tab bar,
    // whatever height the containers give the view.
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(webView_->view());
    webView_->view()->show();
    // One indicator, turning during every load and hidden between loads.
    activity_ = new platform::ui::ActivityIndicator(view());
    connect(webView_, &platform::web::WebPage::loadStarted, this, [this] { webViewDidStartLoad(); });
    connect(webView_, &platform::web::WebPage::loadFinished, this, [this] { webViewDidFinishLoad(); });
    connect(webView_, &platform::web::WebPage::loadFailed, this,
            [this](int code, const QString& description) { didFailLoadWithError(code, description); });
}

void VisitWebViewController::viewWillAppear(bool) {
    const auto& state = services::GlobalVar::sharedInstance();
    const QString vipUrl = platform::UserDefaults::standard().stringOr(keys::VipUrl, QString());
    webView()->loadAddress(addressFor(vipUrl, state.longgitude(), state.latitude()));
    placeActivity();
}

void VisitWebViewController::placeActivity() {
    // Centred horizontally, 50 points above the view's centre.
    const QPoint centre = view()->rect().center();
    activity_->move(centre.x() - activity_->width() / 2, centre.y() - 50 - activity_->height() / 2);
}

void VisitWebViewController::backAction() {
    if (webView_ && webView_->canGoBack()) {
        webView_->goBack();
        return;
    }
    // A link that failed never became a page: going back is to the page
    // still shown under the box.
    if (hud_ && pageShown_) removeHud();
}

void VisitWebViewController::refreshAction() {
    if (!webView_) return;
    if (webView_->isLoading()) webView_->stop();
    webView_->reload();
}

void VisitWebViewController::webViewDidStartLoad() {
    if (activity_->isAnimating()) return;
    placeActivity();
    activity_->startAnimating();
}

void VisitWebViewController::webViewDidFinishLoad() {
    if (activity_->isAnimating()) activity_->stopAnimating();
    pageShown_ = true;
    // The page is there: a box left by an earlier failure would hide it and take its taps.
    removeHud();
}

void VisitWebViewController::didFailLoadWithError(int code, const QString& description) {
    qWarning().noquote() << QStringLiteral("error===%1 %2").arg(code).arg(description);
    if (code == platform::web::LoadOutcome::kCancelled) return;
    // The load has ended: the box alone tells it, one box however often it fails.
    if (activity_->isAnimating()) activity_->stopAnimating();
    removeHud();
    hud_ = new platform::ui::ProgressOverlay(view());
    hud_->setRemoveFromSuperViewOnHide(true);
    // Nothing is loading any more, so no wheel; and the page a failed link
    // leaves shown stays usable under the box.
    hud_->setMode(platform::ui::ProgressOverlay::Mode::Text);
    hud_->setLetsTapsThrough(true);
    hud_->setLabelText(QStringLiteral("网络异常"));
    QFont font = hud_->font();
    font.setPixelSize(12);
    hud_->setLabelFont(font);
    hud_->showOverlay(true);
}

void VisitWebViewController::viewDidDisappear(bool) {
    if (activity_ && activity_->isAnimating()) activity_->stopAnimating();
    removeHud();
}

void VisitWebViewController::removeHud() {
    // Taken off the view at once, so no later paint or tap meets it.
    if (!hud_) return;
    hud_->hide();
    hud_->deleteLater();
    hud_ = nullptr;
}
