#pragma once
#include <QObject>
#include <QString>
#include <functional>

namespace platform::ui {
class DelayScheduler;
}

// The running time of an answered call: a tick every second on the given
// scheduler hands the time so far as "mm:ss", or "hh:mm:ss" from the first
// hour on. The count is not reset when the clock stops.
class CallDurationClock : public QObject {
public:
    CallDurationClock(platform::ui::DelayScheduler& scheduler, std::function<void(const QString& text)> show,
                      QObject* parent = nullptr);

    // Starting a running clock changes nothing.
    void start();
    // Ticks already scheduled do nothing.
    void stop();
    bool isRunning() const { return running_; }

private:
    void scheduleTick();
    void tick();

    platform::ui::DelayScheduler& scheduler_;
    std::function<void(const QString&)> show_;
    bool running_ = false;
    int generation_ = 0;  // a new value makes scheduled ticks void
    int hours_ = 0, minutes_ = 0, seconds_ = 0;
};
