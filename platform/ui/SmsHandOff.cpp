#include "platform/ui/SmsHandOff.h"

#include <QDebug>
#include <QDesktopServices>
#include <atomic>

namespace platform::ui {

namespace {

std::atomic<SmsSender*> g_sender{nullptr};

DesktopSmsSender& desktopSender() {
    static DesktopSmsSender desktop;
    return desktop;
}

}  // namespace

bool DesktopSmsSender::canSendText() {
    // Without xdg-utils nothing is known to take the link.
    return smsHandler_.answer() == SchemeHandlerQuery::Answer::Registered;
}

void DesktopSmsSender::whenCanSendTextKnown(QObject* context, std::function<void(bool)> then) {
    smsHandler_.whenAnswered(context, [then = std::move(then)](SchemeHandlerQuery::Answer answer) {
        then(answer == SchemeHandlerQuery::Answer::Registered);
    });
}

bool DesktopSmsSender::send(const SmsMessage& message) {
    const QUrl url = link(message);
    const bool accepted = QDesktopServices::openUrl(url);
    if (!accepted) qInfo() << "no handler took the sms link";
    return accepted;
}

QUrl DesktopSmsSender::link(const SmsMessage& message) {
    QByteArray text = "sms:";
    for (qsizetype i = 0; i < message.recipients.size(); ++i) {
        if (i > 0) text += ',';
        text += QUrl::toPercentEncoding(message.recipients.at(i), "+");
    }
    if (!message.body.isEmpty()) text += "?body=" + QUrl::toPercentEncoding(message.body);
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

bool RecordingSmsSender::canSendText() {
    QMutexLocker lock(&mutex_);
    return capable_;
}

bool RecordingSmsSender::send(const SmsMessage& message) {
    QMutexLocker lock(&mutex_);
    messages_.append(message);
    return accepts_;
}

void RecordingSmsSender::setCapable(bool capable) {
    QMutexLocker lock(&mutex_);
    capable_ = capable;
}

void RecordingSmsSender::setAccepts(bool accepts) {
    QMutexLocker lock(&mutex_);
    accepts_ = accepts;
}

QList<SmsMessage> RecordingSmsSender::messages() const {
    QMutexLocker lock(&mutex_);
    return messages_;
}

SmsSender& SmsHandOff::current() {
    SmsSender* sender = g_sender.load();
    return sender ? *sender : desktopSender();
}

void SmsHandOff::prepare() {
    desktopSender();
}

void SmsHandOff::setSender(SmsSender* sender) {
    g_sender = sender;
}

}  // namespace platform::ui
