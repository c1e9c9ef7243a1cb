#include "platform/ui/DelayScheduler.h"

#include <QTimer>
#include <algorithm>

namespace platform::ui {

namespace {
DelayScheduler& realScheduler() {
    static DelayScheduler real;
    return real;
}
DelayScheduler* g_current = nullptr;
}  // namespace

void DelayScheduler::after(int milliseconds, QObject* context, std::function<void()> fn) {
    if (context) {
        QTimer::singleShot(milliseconds, context, std::move(fn));
    } else {
        QTimer::singleShot(milliseconds, std::move(fn));
    }
}

DelayScheduler& DelayScheduler::current() {
    return g_current ? *g_current : realScheduler();
}

void DelayScheduler::install(DelayScheduler* scheduler) {
    g_current = scheduler;
}

void ManualDelayScheduler::after(int milliseconds, QObject* context, std::function<void()> fn) {
    pending_.push_back(Entry{now_ + std::max(0, milliseconds), order_++, context, context != nullptr, std::move(fn)});
}

void ManualDelayScheduler::advance(int milliseconds) {
    const qint64 target = now_ + milliseconds;
    for (;;) {
        auto next = std::min_element(pending_.begin(), pending_.end(), [](const Entry& a, const Entry& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == pending_.end() || next->due > target) break;
        Entry entry = std::move(*next);
        pending_.erase(next);
        now_ = entry.due;
        if (entry.hadContext && !entry.context) continue;
        entry.fn();
    }
    now_ = target;
}

ScopedManualScheduler::ScopedManualScheduler() : previous_(&DelayScheduler::current()) {
    DelayScheduler::install(&manual_);
}

ScopedManualScheduler::~ScopedManualScheduler() {
    DelayScheduler::install(previous_);
}

}  // namespace platform::ui
