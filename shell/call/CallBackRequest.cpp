#include "shell/call/CallBackRequest.h"

#include "platform/core/HttpClient.h"
#include "platform/core/UserDefaults.h"
#include "services/state/BusinessRequest.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/GlobalVar.h"
#include "services/state/SignedRequest.h"

#include <QStringList>

using services::BusinessRequest;

namespace {
const QString kScript = QStringLiteral("call.php");
}

CallBackRequest::CallBackRequest(Parts parts, Outcomes outcomes, QObject* parent)
    : QObject(parent), parts_(parts), outcomes_(std::move(outcomes)) {}

void CallBackRequest::send(const QString& called) {
    const QString mobile = parts_.settings.string(keys::LoginUserKey).value_or(QString());
    const QString softId = BusinessRequest::softId();
    const QString url = address();
    const auto request =
        services::SignedRequest::to(url)
            .closeConnection()
            .field(QStringLiteral("mobile"), mobile)
            .field(QStringLiteral("softid"), softId)
            .field(QStringLiteral("called"), called)
            .field(QStringLiteral("account"), parts_.settings.string(keys::LoginUserNumber).value_or(QString()))
            .signature({mobile, softId, called})
            .multiAgent()
            .apn()
            .version()
            .field(QStringLiteral("call2"), QStringLiteral("1"));
    startTime_ = parts_.state.getTimeChuo();
    // Sent untimed: the timing line belongs to a reply that is read, and an
    // error page is none.
    request.send(
        parts_.http,
        [this](const platform::HttpResponse& r) {
            if (ignoring_) return;
            if (r.status >= 400)
                refuse({});
            else
                readReply(r.text());
        },
        [this, url](const platform::HttpResponse&) {
            parts_.state.writeTheInfoToTheLocal(BusinessRequest::failureLine(url, true));
            if (!ignoring_) refuse({});
        });
}

void CallBackRequest::readReply(const QString& reply) {
    const quint64 endTime = parts_.state.getTimeChuo();
    parts_.state.writeTheInfoToTheLocal(BusinessRequest::timingLine(
        QStringLiteral("call"), address(), parts_.state.preRequestTimeAndAfterRequestTime(startTime_, endTime)));
    if (reply.isEmpty() || !reply.contains(QLatin1Char('|'))) {
        parts_.state.writeTheInfoToTheLocal(BusinessRequest::emptyReplyLine());
        refuse({});
        return;
    }
    const QStringList fields = reply.split(QLatin1Char('|'));
    if (fields[0] != QLatin1String("1")) {
        refuse(fields[1]);
        return;
    }
    if (fields.size() != 2) return;  // read no further
    if (fields[1].contains(QLatin1String("QB"))) {
        parts_.settings.setString(keys::QbKey, fields[1]);
        parts_.settings.synchronize();
        outcomes_.accepted(std::nullopt);
    } else {
        outcomes_.accepted(fields[1]);
    }
}

void CallBackRequest::refuse(const QString& reason) {
    outcomes_.refused(reason.isEmpty() ? QString::fromUtf8(kNoNetwork) : reason);
}

// "%@/%@" of the business server's stored base address and the script.
QString CallBackRequest::address() const {
    return QStringLiteral("%1/%2").arg(parts_.state.requestIp().value_or(QString()), kScript);
}

void CallBackRequest::cancel() {
    parts_.http.cancelAll();
}

void CallBackRequest::forgetCallTimeKey() {
    parts_.settings.remove(keys::QbKey);
    parts_.settings.synchronize();
}
