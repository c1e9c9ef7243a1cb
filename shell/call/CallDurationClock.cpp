#include "shell/call/CallDurationClock.h"

#include "platform/ui/DelayScheduler.h"

CallDurationClock::CallDurationClock(platform::ui::DelayScheduler& scheduler,
                                     std::function<void(const QString& text)> show, QObject* parent)
    : QObject(parent), scheduler_(scheduler), show_(std::move(show)) {}

void CallDurationClock::start() {
    if (running_) return;
    running_ = true;
    scheduleTick();
}

void CallDurationClock::stop() {
    running_ = false;
    ++generation_;
}

void CallDurationClock::scheduleTick() {
    const int generation = generation_;
    scheduler_.after(1000, this, [this, generation] {
        if (generation != generation_ || !running_) return;
        tick();
        scheduleTick();
    });
}

void CallDurationClock::tick() {
    if (++seconds_ == 60) {
        seconds_ -= 60;
        if (++minutes_ == 60) {
            minutes_ -= 60;
            if (++hours_ > 23) hours_ = 0;
        }
    }
    show_(hours_ == 0 ? QString::asprintf("%02d:%02d", minutes_, seconds_)
                      : QString::asprintf("%02d:%02d:%02d", hours_, minutes_, seconds_));
}
