#pragma once
#include <QLabel>

namespace platform::ui {

// The kit's label: its text is shown as typed, never read as markup, since
// most texts come from a server, the address book or the settings. A screen
// that wants markup of its own sets the rich format itself and escapes every
// outside part it joins in.
class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);
    explicit Label(const QString& text, QWidget* parent = nullptr);
};

}  // namespace platform::ui
