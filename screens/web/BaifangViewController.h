#pragma once
#include "platform/ui/ViewControllerBase.h"

namespace platform::web {
class WebPage;
}

// A page for one address, pushed by the dial pad's banner with the link
// stored for the tapped picture; "返回" pops it.
class BaifangViewController : public platform::ui::ViewControllerBase {
    Q_OBJECT
public:
    explicit BaifangViewController(const QString& urlSt, QObject* parent = nullptr);

    QString urlSt() const { return urlSt_; }
    platform::web::WebPage* webView();
    void backAction();

protected:
    void viewDidLoad() override;

private:
    void didFailLoadWithError(int code, const QString& description);

    QString urlSt_;
    platform::web::WebPage* webView_ = nullptr;
};
