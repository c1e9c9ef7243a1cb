#include "platform/ui/PagingScrollView.h"

#include <QScrollBar>
#include <QScroller>
#include <QVariantAnimation>

namespace platform::ui {

PagingScrollView::PagingScrollView(QWidget* parent) : QScrollArea(parent), content_(new QWidget) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setWidget(content_);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int x) { emit scrolled(x); });

    QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);
    QScroller* scroller = QScroller::scroller(viewport());
    QScrollerProperties properties = scroller->scrollerProperties();
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, QScrollerProperties::OvershootAlwaysOff);
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, QScrollerProperties::OvershootAlwaysOff);
    scroller->setScrollerProperties(properties);
    connect(scroller, &QScroller::stateChanged, this, [this](QScroller::State state) {
        if (state == QScroller::Dragging && !dragging_) {
            dragging_ = true;
            emit willBeginDragging();
        } else if (state != QScroller::Dragging && dragging_) {
            dragging_ = false;
            emit didEndDragging();
        }
    });
}

void PagingScrollView::setContentSize(const QSize& size) {
    content_->resize(size);
    updateRange();
}

void PagingScrollView::updateRange() {
    // Kept here too, so the content can be moved before the strip is first
    // shown (the scroll area sets its range only once laid out).
    horizontalScrollBar()->setRange(0, qMax(0, content_->width() - width()));
    if (width() > 0) QScroller::scroller(viewport())->setSnapPositionsX(width(), 0);
}

QSize PagingScrollView::contentSize() const {
    return content_->size();
}

void PagingScrollView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    updateRange();
}

int PagingScrollView::contentOffsetX() const {
    return horizontalScrollBar()->value();
}

bool PagingScrollView::isAnimating() const {
    return slide_ != nullptr;
}

void PagingScrollView::finishAnimation() {
    if (!slide_) return;
    QVariantAnimation* slide = slide_;
    slide_ = nullptr;
    const int end = slide->endValue().toInt();
    slide->stop();
    slide->deleteLater();
    horizontalScrollBar()->setValue(end);
}

void PagingScrollView::setContentOffsetX(int x, bool animated) {
    finishAnimation();
    if (!animated) {
        horizontalScrollBar()->setValue(x);
        return;
    }
    slide_ = new QVariantAnimation(this);
    slide_->setStartValue(contentOffsetX());
    slide_->setEndValue(x);
    slide_->setDuration(300);
    slide_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(slide_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { horizontalScrollBar()->setValue(value.toInt()); });
    connect(slide_, &QVariantAnimation::finished, this, [this] { finishAnimation(); });
    slide_->start();
}

}  // namespace platform::ui
