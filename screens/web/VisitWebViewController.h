#pragma once
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/ViewControllerBase.h"

#include <QPointer>

namespace platform::web {
class WebPage;
}

// The VIP tab: the configured web page ("vipName", "vipUrl"), loaded again
// with the user's last position every time the tab is about to appear.
class VisitWebViewController : public platform::ui::ViewControllerBase {
    Q_OBJECT
public:
    explicit VisitWebViewController(QObject* parent = nullptr);

    // "%@?jd=%d&wd=%d": the address, longitude and latitude in millionths of a degree.
    static QString addressFor(const QString& vipUrl, int longitude, int latitude);

    // One page back when there is one; else, after a failed link, the box
    // goes and the page the link was on is back in full.
    void backAction();
    void refreshAction();

    platform::web::WebPage* webView();
    platform::ui::ActivityIndicator* activity() const { return activity_; }
    // The "网络异常" box of the last failed load, until a load finishes, the
    // tab goes or "返回" takes it off the page a failed link was tapped on.
    // It shows no wheel and lets taps through to the page.
    platform::ui::ProgressOverlay* hud() const { return hud_; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    void makeWebView();
    void placeActivity();
    void webViewDidStartLoad();
    void webViewDidFinishLoad();
    void didFailLoadWithError(int code, const QString& description);
    void removeHud();

    platform::web::WebPage* webView_ = nullptr;
    QPointer<platform::ui::ActivityIndicator> activity_;
    QPointer<platform::ui::ProgressOverlay> hud_;
    bool pageShown_ = false;  // a load has finished: a page stands under any box
};
