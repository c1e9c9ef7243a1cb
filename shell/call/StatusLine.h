#pragma once
#include "platform/ui/Label.h"

// The call screen's status line: a text of any length is broken into the
// lines the label has room for, anywhere when a word is too long for one;
// a text that needs more lines ends its last one in "…". Never cut at a
// side.
class StatusLine : public platform::ui::Label {
    Q_OBJECT
public:
    explicit StatusLine(QWidget* parent = nullptr);

    void setStatus(const QString& text);
    // The text as given, before it was fitted.
    QString status() const { return status_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    QString status_;
};
