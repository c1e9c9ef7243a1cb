#include "screens/web/WebViewController.h"

#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Screen.h"
#include "platform/web/WebPage.h"

using platform::ui::Screen;

WebViewController::WebViewController(const QString& url, QObject* parent) : ViewControllerBase(parent), url_(url) {}

platform::web::WebPage* WebViewController::webView() {
    view();
    return webView_;
}

void WebViewController::viewDidLoad() {
    webView_ = new platform::web::WebPage(view());
    webView_->view()->setGeometry(0, 0, Screen::width,
                                  view()->height() - Screen::tabBarHeight - Screen::navigationBarHeight);
    // No failure handler: a page that never loads keeps the overlay.
    connect(webView_, &platform::web::WebPage::loadFinished, this, [this] {
        if (hud_) hud_->hideOverlay(true);
    });
    hud_ = new platform::ui::ProgressOverlay(view());
    hud_->setRemoveFromSuperViewOnHide(true);
    hud_->setLabelText(QStringLiteral("正在加载,请稍候..."));
    QFont font = hud_->font();
    font.setPixelSize(12);
    hud_->setLabelFont(font);
    hud_->showOverlay(true);
    if (!content_.isEmpty())
        webView_->loadHtml(content_);
    else
        webView_->loadAddress(url_);
}
