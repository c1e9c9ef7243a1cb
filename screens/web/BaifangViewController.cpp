#include "screens/web/BaifangViewController.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/Toast.h"
#include "platform/web/WebPage.h"

#include <QDebug>
#include <QVBoxLayout>

BaifangViewController::BaifangViewController(const QString& urlSt, QObject* parent)
    : ViewControllerBase(parent), urlSt_(urlSt) {}

platform::web::WebPage* BaifangViewController::webView() {
    view();
    return webView_;
}

void BaifangViewController::viewDidLoad() {
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(false);
    setTitle(QString());
    webView_ = new platform::web::WebPage(view());
    // The page fills the screen's view, whatever height its containers give it.
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(webView_->view());
    connect(webView_, &platform::web::WebPage::loadFailed, this,
            [this](int code, const QString& description) { didFailLoadWithError(code, description); });
    webView_->loadAddress(urlSt_);
    setLeftBarButton({QStringLiteral("返回"), {}, [this] { backAction(); }});
}

void BaifangViewController::backAction() {
    if (auto* nav = navigationController()) nav->popViewController(false);
}

void BaifangViewController::didFailLoadWithError(int code, const QString& description) {
    qWarning().noquote() << "banner page load failed:" << code << description;
    // Every failure is told, a cancelled load too.
    platform::ui::Toast::show(QStringLiteral("网络异常"), isViewLoaded() ? view() : nullptr);
}
