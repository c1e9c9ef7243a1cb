#pragma once
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/ViewControllerBase.h"

#include <QPointer>

namespace platform::web {
class WebPage;
}

// A page that shows either an HTML text (when one is set) or an address,
// under a loading overlay until the first load finishes.
class WebViewController : public platform::ui::ViewControllerBase {
    Q_OBJECT
public:
    explicit WebViewController(const QString& url, QObject* parent = nullptr);

    QString url() const { return url_; }
    QString content() const { return content_; }
    void setContent(const QString& content) { content_ = content; }

    platform::web::WebPage* webView();
    platform::ui::ProgressOverlay* hud() const { return hud_; }

protected:
    void viewDidLoad() override;

private:
    QString url_;
    QString content_;
    platform::web::WebPage* webView_ = nullptr;
    QPointer<platform::ui::ProgressOverlay> hud_;
};
