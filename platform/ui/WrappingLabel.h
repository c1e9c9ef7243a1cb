#pragma once
#include "platform/ui/Label.h"

#include <QStringList>

namespace platform::ui {

// A label whose plain text runs in lines as wide as the label: lines break
// between words and, where a word (an address, a long number) is wider
// than a line, inside the word, so no text runs past an edge.
class WrappingLabel : public Label {
    Q_OBJECT
public:
    explicit WrappingLabel(const QString& text, QWidget* parent = nullptr);

    // The lines a text takes in the font at the width, as the label draws them.
    static QStringList lines(const QString& text, const QFont& font, int width);
    // The lines this label draws now.
    QStringList shownLines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int margins() const;
};

}  // namespace platform::ui
