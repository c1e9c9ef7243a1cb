#include "screens/web/WebViewController.h"

#include "platform/ui/ProgressOverlay.h"
#include "platform/web/WebPage.h"

#include <QVBoxLayout>

WebViewController::WebViewController(const QString& url, QObject* parent) : ViewControllerBase(parent), url_(url) {}

platform::web::WebPage* WebViewController::webView() {
    view();
    return webView_;
}

void WebViewController::viewDidLoad() {
    webView_ = new platform::web::WebPage(view());
    // The page fills the screen's view, whatever height its containers give it.
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(webView_->view());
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
