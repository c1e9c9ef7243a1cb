#pragma once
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

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* timer_;
    int phase_ = 0;
    bool animating_ = false;
};

}  // namespace platform::ui
