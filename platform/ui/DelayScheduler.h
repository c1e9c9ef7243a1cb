#pragma once
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

namespace platform::ui {

// Runs a function after a delay on the main thread, unless the context
// object is gone by then. Tests install a manual scheduler and move its
// clock forward instead of waiting.
class DelayScheduler {
public:
    virtual ~DelayScheduler() = default;
    virtual void after(int milliseconds, QObject* context, std::function<void()> fn);

    static DelayScheduler& current();
    // Installs a scheduler (not owned); nothing restores the real one.
    static void install(DelayScheduler* scheduler);
};

class ManualDelayScheduler : public DelayScheduler {
public:
    void after(int milliseconds, QObject* context, std::function<void()> fn) override;
    // Moves the clock on and runs, in time order, everything that falls due.
    void advance(int milliseconds);
    int pendingCount() const { return static_cast<int>(pending_.size()); }
    qint64 now() const { return now_; }

private:
    struct Entry {
        qint64 due;
        long order;
        QPointer<QObject> context;
        bool hadContext;
        std::function<void()> fn;
    };
    std::vector<Entry> pending_;
    qint64 now_ = 0;
    long order_ = 0;
};

// Scope guard for tests: installs a manual scheduler and puts the real one back.
class ScopedManualScheduler {
public:
    ScopedManualScheduler();
    ~ScopedManualScheduler();
    ManualDelayScheduler& operator*() { return manual_; }
    ManualDelayScheduler* operator->() { return &manual_; }

private:
    ManualDelayScheduler manual_;
    DelayScheduler* previous_;
};

}  // namespace platform::ui
