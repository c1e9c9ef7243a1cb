#pragma once
#include <QAbstractButton>

namespace platform::ui {

// The phone's on/off switch: a rounded track with a knob, 51 x 31 points,
// green when on. Toggled by a tap; `toggled` reports every change.
class Switch : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(QWidget* parent = nullptr);

    bool isOn() const { return isChecked(); }
    void setOn(bool on) { setChecked(on); }

    QSize sizeHint() const override { return {51, 31}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace platform::ui
