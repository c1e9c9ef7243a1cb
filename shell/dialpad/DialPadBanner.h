#pragma once
#include "services/net/HttpForAgent.h"
#include "shell/call/AdPager.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace platform {
class UserDefaults;
}
namespace platform::ui {
class DelayScheduler;
class ImageLoader;
class PageControl;
class PagingScrollView;
class ViewControllerBase;
}  // namespace platform::ui

// The dial pad's ad banner: the pictures of ad type "9", one page each,
// turning forwards to the last page that has arrived and back again every
// 5 seconds; a tap opens the page's link. The pager runs on the delay
// scheduler it is given, so tests drive it with their clock.
class DialPadBanner : public QObject, public services::requestForAgentDelegate {
    Q_OBJECT
public:
    static constexpr int kPagerMs = AdPager::kTurnMs;
    // Beyond this many items a reply is read no further.
    static constexpr int kMaxPages = AdPager::kMaxPages;

    // Makes the screen a tapped link opens; the application makes the web
    // page screen, and without a maker nothing opens.
    using LinkScreenMaker = std::function<platform::ui::ViewControllerBase*(const QString& link)>;
    static void setLinkScreenMaker(LinkScreenMaker maker);

    // The settings keep each page's picture and link ("adStr", "urlAdd").
    DialPadBanner(QWidget* screenView, platform::UserDefaults& settings, platform::ui::DelayScheduler& scheduler,
                  QObject* parent = nullptr);
    ~DialPadBanner() override;

    // The banner's height on a screen of the given height: S − 264 − 49 − 40.
    static int heightFor(int screenHeight) { return screenHeight - 353; }

    // Asks the ad server for the banner ("getAdv").
    void request();
    // Shows the made screen (the dial pad pushes it on its navigation stack).
    void setPresenter(std::function<void(platform::ui::ViewControllerBase*)> present) { present_ = std::move(present); }
    // Called when a banner reply puts the banner on the screen.
    void setShownHandler(std::function<void()> shown) { shown_ = std::move(shown); }

    // Hidden: the banner is hidden and its pager paused; shown: both back.
    void hideBanner(bool hide);

    // requestForAgentDelegate
    void requestAdvSuccess(const QString& reply) override;

    void scrollToNextPage();
    void jumpToWeiShop(int tag);
    void scrollViewWillBeginDragging();
    void scrollViewDidEndDragging();

    int pageNum() const { return pageNum_; }
    // Pages whose picture has arrived.
    int arrivedPages() const { return pager_ ? pager_->arrivedPages() : 0; }
    QWidget* bgView() const { return bgView_; }
    platform::ui::PagingScrollView* bgScroll() const { return pager_ ? pager_->strip() : nullptr; }
    platform::ui::PageControl* pgContrl() const { return pager_ ? pager_->dots() : nullptr; }
    bool isPagerRunning() const { return pager_ && pager_->isRunning(); }
    services::HttpForAgent* agent() const { return httpAgent_; }

private:
    void build(int pages);
    void addPage(int index, const QImage& picture);

    QWidget* screenView_;
    platform::UserDefaults& settings_;
    platform::ui::DelayScheduler& scheduler_;
    services::HttpForAgent* httpAgent_;
    platform::ui::ImageLoader* images_;
    QPointer<QWidget> bgView_;
    QPointer<AdPager> pager_;
    int pageNum_ = 0;
    bool hidden_ = false;
    std::function<void(platform::ui::ViewControllerBase*)> present_;
    std::function<void()> shown_;
};
