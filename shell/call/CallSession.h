#pragma once
#include "platform/core/NotificationCenter.h"
#include "shell/call/CallType.h"
#include "shell/engineport/CallEngine.h"
#include "shell/engineport/CallStateNotification.h"

#include <QObject>
#include <QString>
#include <optional>

namespace platform {
class HttpClient;
class UserDefaults;
}  // namespace platform
namespace platform::ui {
class AppLifecycle;
class DelayScheduler;
}  // namespace platform::ui
namespace services {
class ServiceContext;
}
class CallBackRequest;
class CallBackRingTone;
class CallDurationClock;

// One call, from its screen's opening to its one teardown. Placed half a
// second after start(): a direct call through the engine port, whose states
// it then follows (the clock runs from the answer), or a call-back asked of
// the business server while the ring tone plays. Its status is the text the
// screen shows; finished() tells the screen to close.
class CallSession : public QObject {
    Q_OBJECT
public:
    static constexpr int kCallDelayMs = 500;

    // What a call uses, given by whoever opens it.
    struct Parts {
        CallEngine engine;
        // The user's number and account, the business server, the call-time key.
        const services::ServiceContext& context;
        platform::ui::DelayScheduler& scheduler;
        platform::NotificationCenter& notifications;
        platform::ui::AppLifecycle& lifecycle;
    };

    CallSession(const QString& number, CallType type, Parts parts, QObject* parent = nullptr);
    ~CallSession() override;

    QString number() const { return number_; }
    CallType type() const { return type_; }
    QString status() const { return status_; }
    // The store the session's context reads (what the screen shows of the number).
    const platform::UserDefaults& settings() const;
    // The scheduler the call's delays run on (the screen's ad strip turns on it too).
    platform::ui::DelayScheduler& scheduler() const { return parts_.scheduler; }
    bool isClockRunning() const;

    // Follows the engine's states, schedules the call and, for a call-back, rings.
    void start();
    // The user's hang-up; a direct call hangs up every call of the engine.
    void hangUp();
    // Everything stops: no call placed any more, no state or answer heard, no
    // clock, no ring, no call-time key. Safe to call again.
    void end();

signals:
    void statusChanged(const QString& text);
    // The screen closes; a notice, when not empty, is shown after.
    void finished(bool animated, const QString& notice);
    // A message for the user that leaves the screen open.
    void noticed(const QString& text);

private:
    void place();
    void apply(CallState state);
    void refused(const QString& status);
    void show(const QString& text);
    void stopFollowing();
    void finish(bool animated, const QString& notice = {});

    QString number_;
    CallType type_;
    Parts parts_;
    QString status_;
    platform::HttpClient* http_;
    CallBackRequest* request_;
    CallBackRingTone* ring_;
    CallDurationClock* clock_;
    std::optional<platform::NotificationCenter::Token> following_;
    // Counts pending delayed work; a new value makes older work void.
    int generation_ = 0;
    bool ended_ = false;
};
