#include "platform/ui/PageControl.h"

#include <QMouseEvent>
#include <QPainter>

namespace platform::ui {

namespace {
constexpr int kDot = 7;
constexpr int kGap = 9;
}  // namespace

PageControl::PageControl(QWidget* parent) : QWidget(parent) {}

void PageControl::setNumberOfPages(int pages) {
    pages_ = qMax(0, pages);
    setCurrentPage(current_);
    update();
}

void PageControl::setCurrentPage(int page) {
    current_ = pages_ > 0 ? qBound(0, page, pages_ - 1) : 0;
    update();
}

void PageControl::setCurrentPageIndicatorTintColor(const QColor& color) {
    currentColor_ = color;
    update();
}

void PageControl::setPageIndicatorTintColor(const QColor& color) {
    otherColor_ = color;
    update();
}

int PageControl::firstShownPage() const {
    // With more pages than dots fit in the width, the dots shown are a run
    // around the current page, so its dot is always in sight.
    const int shown = shownPages();
    return qBound(0, current_ - shown / 2, pages_ - shown);
}

int PageControl::shownPages() const {
    return qMin(pages_, qMax(1, (width() + kGap) / (kDot + kGap)));
}

QRect PageControl::dotRect(int page) const {
    const int shown = shownPages();
    const int total = shown * kDot + (shown - 1) * kGap;
    return QRect((width() - total) / 2 + (page - firstShownPage()) * (kDot + kGap), (height() - kDot) / 2, kDot, kDot);
}

void PageControl::paintEvent(QPaintEvent*) {
    if (pages_ <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const int first = firstShownPage();
    for (int i = first; i < first + shownPages(); ++i) {
        painter.setBrush(i == current_ ? currentColor_ : otherColor_);
        painter.drawEllipse(dotRect(i));
    }
}

void PageControl::mouseReleaseEvent(QMouseEvent* event) {
    if (pages_ <= 1) return;
    const int currentX = dotRect(current_).center().x();
    const int next = qBound(0, current_ + (event->position().x() < currentX ? -1 : 1), pages_ - 1);
    if (next == current_) return;
    current_ = next;
    update();
    emit valueChanged(current_);
}

}  // namespace platform::ui
