#pragma once
#include <QStringList>
#include <QWidget>

class QLabel;

namespace platform::ui {

// A short message shown over a view for a moment, then gone by itself. One
// is shown at a time: a new toast takes the place of the one on screen.
class Toast : public QWidget {
    Q_OBJECT
public:
    // Shows the text over the parent (the key window when none) for the
    // given time; the toast deletes itself afterwards.
    static Toast* show(const QString& text, QWidget* parent = nullptr, int milliseconds = 2000);

    QString text() const { return text_; }

    // The toast on screen, if any.
    static Toast* current();

    // The width a wrapped text is laid out in: the narrowest that needs no
    // more lines than the widest allowed, so the last line is about as long
    // as the others and never a lone character.
    static int balancedWidth(const QLabel* label, int widest);

    // Every text shown since the last clear, oldest first (for tests).
    static QStringList shownTexts();
    static void clearShownTexts();

private:
    Toast(const QString& text, QWidget* parent);
    QString text_;
};

}  // namespace platform::ui
