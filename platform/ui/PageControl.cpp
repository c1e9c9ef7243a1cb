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

void PageControl::paintEvent(QPaintEvent*) {
    if (pages_ <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const int total = pages_ * kDot + (pages_ - 1) * kGap;
    int x = (width() - total) / 2;
    const int y = (height() - kDot) / 2;
    for (int i = 0; i < pages_; ++i, x += kDot + kGap) {
        painter.setBrush(i == current_ ? currentColor_ : otherColor_);
        painter.drawEllipse(x, y, kDot, kDot);
    }
}

void PageControl::mouseReleaseEvent(QMouseEvent* event) {
    if (pages_ <= 1) return;
    const int total = pages_ * kDot + (pages_ - 1) * kGap;
    const int currentX = (width() - total) / 2 + current_ * (kDot + kGap) + kDot / 2;
    const int next = qBound(0, current_ + (event->position().x() < currentX ? -1 : 1), pages_ - 1);
    if (next == current_) return;
    current_ = next;
    update();
    emit valueChanged(current_);
}

}  // namespace platform::ui
