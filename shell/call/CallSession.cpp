#include "shell/call/CallSession.h"

#include "platform/core/HttpClient.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/DelayScheduler.h"
#include "services/state/ServiceContext.h"
#include "shell/call/CallBackRequest.h"
#include "shell/call/CallBackRingTone.h"
#include "shell/call/CallDurationClock.h"

#include <QCoreApplication>
#include <QPointer>
#include <memory>

namespace {
const QString kDialling = QStringLiteral("正在拨号，请稍候...");
}  // namespace

CallSession::CallSession(const QString& number, CallType type, Parts parts, QObject* parent)
    : QObject(parent),
      number_(number),
      type_(type),
      parts_{CallEngine::filled(std::move(parts.engine)), parts.context, parts.scheduler, parts.notifications,
             parts.lifecycle},
      status_(kDialling),
      http_(new platform::HttpClient(this)),
      request_(new CallBackRequest({*http_, parts_.context},
                                   {[this](const std::optional<QString>& status) {
                                        if (!ended_ && status) show(*status);
                                    },
                                    [this](const QString& status) { refused(status); }},
                                   this)),
      ring_(new CallBackRingTone(this)),
      clock_(new CallDurationClock(
          parts_.scheduler, [this](const QString& text) { show(text); }, this)) {}

CallSession::~CallSession() {
    stopFollowing();
}

const platform::UserDefaults& CallSession::settings() const {
    return parts_.context.settings();
}

bool CallSession::isClockRunning() const {
    return clock_->isRunning();
}

void CallSession::start() {
    // The engine posts on its SIP worker (or on the main thread for changes a
    // call into it causes at once). Every state is queued to the main thread
    // from the posting thread, so the session sees them in the order posted.
    auto self = std::make_shared<QPointer<CallSession>>(this);
    following_ = parts_.notifications.addObserver(QString::fromLatin1(kCallStateNotification),
                                                  [self](const std::optional<QString>& object) {
                                                      bool ok = false;
                                                      const int state = object.value_or(QString()).toInt(&ok);
                                                      if (!ok) return;
                                                      QMetaObject::invokeMethod(
                                                          QCoreApplication::instance(),
                                                          [self, state] {
                                                              if (auto* session = self->data())
                                                                  session->apply(static_cast<CallState>(state));
                                                          },
                                                          Qt::QueuedConnection);
                                                  });

    const int generation = ++generation_;
    parts_.scheduler.after(kCallDelayMs, this, [this, generation] {
        if (generation == generation_) place();
    });
    if (type_ == CallType::CallBack) ring_->start();

    // Becoming active again ends a call-back (after the call-time report has
    // read "QBKey", hence queued). A direct call's screen stays: it is the
    // only way to hang up the call still running in the engine.
    connect(
        &parts_.lifecycle, &platform::ui::AppLifecycle::didBecomeActive, this,
        [this] {
            if (type_ == CallType::CallBack) finish(false);
        },
        Qt::QueuedConnection);
}

void CallSession::place() {
    if (ended_) return;
    // A number that composed to nothing is never handed on.
    if (number_.isEmpty()) {
        emit noticed(QStringLiteral("号码无效,请重新输入"));
        return;
    }
    if (type_ == CallType::Direct)
        parts_.engine.makeCall(number_.toUtf8().constData());
    else if (type_ == CallType::CallBack)
        request_->send(number_);
}

void CallSession::apply(CallState state) {
    if (ended_) return;
    switch (state) {
    case CallState::Calling:
        show(QStringLiteral("开始呼叫对方，请稍后..."));
        break;
    case CallState::Early:
        show(QStringLiteral("正在等待对方接听，请稍后..."));
        break;
    case CallState::Confirmed:
        show(QStringLiteral("00:00"));
        clock_->start();
        break;
    case CallState::Disconnected:
        show(QStringLiteral("正在挂断"));
        finish(true, QStringLiteral("通话已断开"));
        break;
    default:
        break;
    }
}

// Nobody will ring: a ring tone playing on would promise a call.
void CallSession::refused(const QString& status) {
    if (ended_) return;
    ring_->stop();
    show(status);
}

void CallSession::show(const QString& text) {
    status_ = text;
    emit statusChanged(text);
}

void CallSession::hangUp() {
    // Not following first: our own hang-up closes without "通话已断开".
    stopFollowing();
    ++generation_;  // a hang-up in the first half second places nothing
    if (type_ == CallType::Direct) {
        clock_->stop();
        parts_.engine.hangupCall(HangupScope::EveryCall);
    }
    finish(true);
}

void CallSession::finish(bool animated, const QString& notice) {
    if (ended_) return;
    end();
    emit finished(animated, notice);
}

void CallSession::end() {
    const bool first = !ended_;
    ended_ = true;
    ++generation_;
    stopFollowing();
    clock_->stop();
    ring_->stop();
    request_->ignoreAnswers();
    request_->cancel();
    // The call-time measurement ends with the call, whatever the mode.
    if (first) request_->forgetCallTimeKey();
}

void CallSession::stopFollowing() {
    if (following_) {
        parts_.notifications.removeObserver(*following_);
        following_.reset();
    }
}
