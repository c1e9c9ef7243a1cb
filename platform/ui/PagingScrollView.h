#pragma once
#include <QScrollArea>

class QVariantAnimation;

namespace platform::ui {

// A strip that scrolls sideways by whole pages: its content is as wide as
// the pages together, it can be dragged with a finger (or the mouse) and
// settles on a page, and it tells when a drag begins and ends and whenever
// the content moves.
class PagingScrollView : public QScrollArea {
    Q_OBJECT
public:
    explicit PagingScrollView(QWidget* parent = nullptr);

    // The widget that holds the pages; children are placed by the caller.
    QWidget* content() const { return content_; }
    void setContentSize(const QSize& size);
    QSize contentSize() const;

    int contentOffsetX() const;
    // Moves the content; animated, it slides there. A slide still running
    // when the next move starts is finished first.
    void setContentOffsetX(int x, bool animated);
    void finishAnimation();
    bool isAnimating() const;

signals:
    void scrolled(int offsetX);
    void willBeginDragging();
    void didEndDragging();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateRange();

    QWidget* content_;
    QVariantAnimation* slide_ = nullptr;
    bool dragging_ = false;
};

}  // namespace platform::ui
