#pragma once
#include <QStringList>
#include <QWidget>

namespace platform::ui {

// A short message shown over a view for a moment, then gone by itself.
class Toast : public QWidget {
    Q_OBJECT
public:
    // Shows the text over the parent (the key window when none) for the
    // given time; the toast deletes itself afterwards.
    static Toast* show(const QString& text, QWidget* parent = nullptr, int milliseconds = 2000);

    QString text() const { return text_; }

    // Every text shown since the last clear, oldest first (for tests).
    static QStringList shownTexts();
    static void clearShownTexts();

private:
    Toast(const QString& text, QWidget* parent);
    QString text_;
};

}  // namespace platform::ui
