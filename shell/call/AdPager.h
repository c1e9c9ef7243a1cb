#pragma once
#include <QObject>

class QRect;
class QWidget;

namespace platform::ui {
class DelayScheduler;
class PageControl;
class PagingScrollView;
}  // namespace platform::ui

// A strip of ad pages with its page dots, as the dial pad's banner and the
// call screen show them: every 5 seconds it turns forwards to the last page
// whose picture has arrived and back again; a drag holds it until the drag
// ends. Pages are QLabels the owner puts on content(). The turning runs on
// the delay scheduler it is given, so tests drive it with their clock.
class AdPager : public QObject {
    Q_OBJECT
public:
    static constexpr int kTurnMs = 5000;
    // The most pages a strip takes, whatever the server announces: a huge
    // count would stall the screen and overflow the strip's width.
    static constexpr int kMaxPages = 100;

    // The strip and the dots are made children of `parent`, the strip with
    // room for `pages` pages.
    AdPager(QWidget* parent, const QRect& strip, const QRect& dots, int pages, platform::ui::DelayScheduler& scheduler);

    platform::ui::PagingScrollView* strip() const { return strip_; }
    platform::ui::PageControl* dots() const { return dots_; }
    QWidget* content() const;
    // Pages whose picture has arrived.
    int arrivedPages() const;
    // The page the strip settles on (a slide under way is finished first).
    int settledPage() const;

    void turn();
    // Turns first after `firstDelayMs`, then every kTurnMs.
    void start(int firstDelayMs = kTurnMs);
    void stop();
    bool isRunning() const { return running_; }

private:
    void schedule(int delayMs);

    platform::ui::PagingScrollView* strip_;
    platform::ui::PageControl* dots_;
    platform::ui::DelayScheduler& scheduler_;
    bool forwards_ = true;
    bool running_ = false;
    unsigned generation_ = 0;  // a new value stops the turns already scheduled
};
