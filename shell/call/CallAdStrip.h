#pragma once
#include "services/net/HttpForAgent.h"
#include "shell/call/AdPager.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace platform::ui {
class DelayScheduler;
class ImageLoader;
}  // namespace platform::ui

// The call screen's ad strip: asks the ad server, through the ad client it
// is given, for the pictures of ad type "1" and, on a reply that announces
// pages, puts an AdPager with one page per picture on the screen's
// background, the pictures fetched by the given loader, the pages turned on
// the given scheduler. One strip per
// screen; once stopped, the strip turns no more and later replies are dropped.
class CallAdStrip : public QObject, public services::requestForAgentDelegate {
public:
    CallAdStrip(QWidget* background, services::HttpForAgent& ads, platform::ui::ImageLoader& images,
                platform::ui::DelayScheduler& scheduler, QObject* parent = nullptr);
    ~CallAdStrip() override;

    // Asks the ad server ("getAdv").
    void request();
    // requestForAgentDelegate
    void requestAdvSuccess(const QString& reply) override;

    void turn();
    void stop();

    // The announced pages, bounded by AdPager::kMaxPages.
    int pageCount() const { return pageNum_; }
    // The page the strip settles on.
    int currentPage() const { return pager_ ? pager_->settledPage() : 0; }
    int picturesShown() const { return pager_ ? pager_->arrivedPages() : 0; }

private:
    QWidget* background_;
    services::HttpForAgent& ads_;
    platform::ui::ImageLoader& images_;
    platform::ui::DelayScheduler& scheduler_;
    QPointer<AdPager> pager_;
    int pageNum_ = 0;
    bool stopped_ = false;
};
