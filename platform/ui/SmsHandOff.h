#pragma once
#include "platform/ui/SchemeHandlerQuery.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace platform::ui {

// One text message as the composer hands it over.
struct SmsMessage {
    QStringList recipients;
    QString body;
    bool operator==(const SmsMessage&) const = default;
};

// Where composed messages go: the desktop's handler of "sms:" links in the
// application, a recorder in tests.
class SmsSender {
public:
    virtual ~SmsSender() = default;
    // What is known now; never waits.
    virtual bool canSendText() = 0;
    // Tells `then`, on the thread of `context`, whether messages can be
    // sent: at once when known, otherwise once the sender has found out;
    // never once `context` is gone. Never waits.
    virtual void whenCanSendTextKnown(QObject* /*context*/, std::function<void(bool)> then) { then(canSendText()); }
    // True when the message was accepted by whatever sends it.
    virtual bool send(const SmsMessage& message) = 0;
};

// This platform has no SMS of its own: a phone-link application registered
// for "sms:" links sends the message for us.
class DesktopSmsSender : public SmsSender {
public:
    // True when `xdg-mime query default x-scheme-handler/sms` names a
    // handler. Asked once, on a worker thread from construction on, and
    // kept; false while the answer has not come yet.
    bool canSendText() override;
    void whenCanSendTextKnown(QObject* context, std::function<void(bool)> then) override;
    // Opens link(message) with the desktop's handler.
    bool send(const SmsMessage& message) override;

    // "sms:" + recipients joined by "," + "?body=" + body, every recipient
    // and the body percent-encoded as UTF-8 ("+" of an international
    // number kept), so no typed character can add a recipient or a field.
    static QUrl link(const SmsMessage& message);

private:
    SchemeHandlerQuery smsHandler_{QStringLiteral("sms")};
};

// Keeps every message it is given, for tests; answers as it is told.
class RecordingSmsSender : public SmsSender {
public:
    bool canSendText() override;
    bool send(const SmsMessage& message) override;

    void setCapable(bool capable);
    void setAccepts(bool accepts);
    QList<SmsMessage> messages() const;

private:
    mutable QMutex mutex_;
    bool capable_ = true;
    bool accepts_ = true;
    QList<SmsMessage> messages_;
};

class SmsHandOff {
public:
    static SmsSender& current();
    // Makes the desktop's sender, so its question about an SMS handler is
    // answered before a screen needs it (called at start).
    static void prepare();
    // Installs a sender (not owned); nullptr puts the desktop's back.
    static void setSender(SmsSender* sender);
};

// Scope guard for tests: records messages while it lives.
class ScopedSmsRecorder {
public:
    ScopedSmsRecorder() { SmsHandOff::setSender(&sender_); }
    ~ScopedSmsRecorder() { SmsHandOff::setSender(nullptr); }
    RecordingSmsSender& sender() { return sender_; }

private:
    RecordingSmsSender sender_;
};

}  // namespace platform::ui
