#pragma once
#include "platform/ui/Label.h"

#include <QFont>
#include <limits>

namespace platform::ui {

// A one-line label that never cuts its text at an edge: it draws the text in
// the largest size, from its font's size down to a smallest one, at which
// the whole text fits its width; a text too wide even then ends in "…".
// text() keeps the whole text; shownText() and shownFont() say what is drawn.
class FittingLabel : public Label {
    Q_OBJECT
public:
    static constexpr int kSmallestPixelSize = 10;
    // As the smallest size: the text keeps the font's size and a text too
    // wide simply ends in "…".
    static constexpr int kOwnSizeOnly = std::numeric_limits<int>::max();

    explicit FittingLabel(QWidget* parent = nullptr);
    explicit FittingLabel(const QString& text, QWidget* parent = nullptr);

    void setSmallestPixelSize(int pixels) {
        smallest_ = pixels;
        update();
    }
    QFont shownFont() const;
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int smallest_ = kSmallestPixelSize;
};

}  // namespace platform::ui
