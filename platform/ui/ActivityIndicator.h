#pragma once
#include <QColor>
#include <QWidget>

class QTimer;

namespace platform::ui {

// The small turning wheel that tells something is loading; grey, 20 points.
// It turns only while animating and is hidden otherwise.
class ActivityIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 20;

    explicit ActivityIndicator(QWidget* parent = nullptr);

    // Grey by default; white stands out on a dark box.
    void setColor(const QColor& color) {
        color_ = color;
        update();
    }

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    // Which spoke is darkest; moves on every 80 milliseconds while animating.
    int phase() const { return phase_; }

    // Its own size in a layout, which would otherwise give it none.
    QSize sizeHint() const override { return QSize(kSize, kSize); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* timer_;
    QColor color_{110, 110, 110};
    int phase_ = 0;
    bool animating_ = false;
};

}  // namespace platform::ui
