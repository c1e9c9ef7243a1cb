#include "shell/call/AdPager.h"

#include "platform/ui/DelayScheduler.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PagingScrollView.h"

#include <QLabel>
#include <QRect>
#include <cmath>

AdPager::AdPager(QWidget* parent, const QRect& strip, const QRect& dots, int pages,
                 platform::ui::DelayScheduler& scheduler)
    : QObject(parent),
      strip_(new platform::ui::PagingScrollView(parent)),
      dots_(new platform::ui::PageControl(parent)),
      scheduler_(scheduler) {
    strip_->setGeometry(strip);
    strip_->setContentSize(QSize(strip.width() * pages, strip.height()));
    strip_->show();
    dots_->setGeometry(dots);
    dots_->setNumberOfPages(pages);
    dots_->setCurrentPage(0);
    dots_->setCurrentPageIndicatorTintColor(QColor(128, 0, 128));
    dots_->setPageIndicatorTintColor(QColor(170, 170, 170));
    dots_->show();
    dots_->raise();
    connect(dots_, &platform::ui::PageControl::valueChanged, this, [this](int) { turn(); });
    // The dots follow the strip.
    connect(strip_, &platform::ui::PagingScrollView::scrolled, this, [this](int offsetX) {
        const double w = strip_->width();
        if (w <= 0) return;
        dots_->setCurrentPage(static_cast<int>(std::floor((offsetX - w / 2) / w)) + 1);
    });
    connect(strip_, &platform::ui::PagingScrollView::willBeginDragging, this, [this] { stop(); });
    connect(strip_, &platform::ui::PagingScrollView::didEndDragging, this, [this] { start(); });
}

QWidget* AdPager::content() const {
    return strip_->content();
}

int AdPager::arrivedPages() const {
    return static_cast<int>(content()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly).size());
}

int AdPager::settledPage() const {
    strip_->finishAnimation();
    return dots_->currentPage();
}

void AdPager::turn() {
    const int arrived = arrivedPages();
    if (arrived < 2) return;  // nothing to turn to
    const int page = settledPage();
    int step;
    if (page >= arrived - 1) {
        forwards_ = false;
        step = -1;
    } else if (page == 0) {
        forwards_ = true;
        step = 1;
    } else {
        step = forwards_ ? 1 : -1;
    }
    strip_->setContentOffsetX(strip_->width() * (page + step), true);
}

void AdPager::start(int firstDelayMs) {
    stop();
    running_ = true;
    schedule(firstDelayMs);
}

void AdPager::schedule(int delayMs) {
    const unsigned generation = generation_;
    scheduler_.after(delayMs, this, [this, generation] {
        if (generation != generation_) return;
        turn();
        schedule(kTurnMs);
    });
}

void AdPager::stop() {
    ++generation_;
    running_ = false;
}
