#include "shell/call/CallBackRequest.h"

#include "platform/core/HttpClient.h"
#include "platform/core/UserDefaults.h"
#include "services/state/BusinessRequest.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/ServiceContext.h"
#include "services/state/SignedRequest.h"

#include <QStringList>

using services::BusinessRequest;

namespace {
const QString kScript = QStringLiteral("call.php");
}

CallBackRequest::CallBackRequest(Parts parts, Outcomes outcomes, QObject* parent)
    : QObject(parent), parts_(parts), outcomes_(std::move(outcomes)) {}

void CallBackRequest::send(const QString& called) {
    const services::ServiceContext& context = parts_.context;
    const QString mobile = context.mobile();
    const QString softId = context.softId();
    const QString url = address();
    const auto request = services::SignedRequest::to(context, url)
                             .closeConnection()
                             .field(QStringLiteral("mobile"), mobile)
                             .field(QStringLiteral("softid"), softId)
                             .field(QStringLiteral("called"), called)
                             .field(QStringLiteral("account"), context.account())
                             .signature({mobile, softId, called})
                             .multiAgent()
                             .apn()
                             .version()
                             .field(QStringLiteral("call2"), QStringLiteral("1"));
    startTime_ = quint64(context.nowMs());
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
            parts_.context.diagnose(parts_.context.failureLine(url, true));
            if (!ignoring_) refuse({});
        });
}

void CallBackRequest::readReply(const QString& reply) {
    const services::ServiceContext& context = parts_.context;
    const quint64 endTime = quint64(context.nowMs());
    // Unsigned: a clock set back wraps, as the server's own lines always did.
    context.diagnose(context.timingLine(QStringLiteral("call"), address(), endTime - startTime_));
    if (reply.isEmpty() || !reply.contains(QLatin1Char('|'))) {
        context.diagnose(BusinessRequest::emptyReplyLine());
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
        parts_.context.settings().setString(keys::QbKey, fields[1]);
        parts_.context.settings().synchronize();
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
    return parts_.context.businessAddress(kScript);
}

void CallBackRequest::cancel() {
    parts_.http.cancelAll();
}

void CallBackRequest::forgetCallTimeKey() {
    parts_.context.settings().remove(keys::QbKey);
    parts_.context.settings().synchronize();
}
