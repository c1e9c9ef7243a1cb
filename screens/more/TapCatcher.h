#pragma once
#include <QObject>
#include <functional>

class QWidget;

// Calls the handler when the widget is tapped (a released press), after the
// tap has been handled: the handler may delete the widget.
class TapCatcher : public QObject {
public:
    TapCatcher(QWidget* target, std::function<void()> onTap);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> onTap_;
};
