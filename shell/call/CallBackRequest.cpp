#include "shell/call/CallBackRequest.h"

#include "platform/core/HttpClient.h"
#include "platform/core/UserDefaults.h"
#include "services/state/BusinessRequest.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/GlobalVar.h"
#include "services/state/SignedRequest.h"

#include <QStringList>

using services::BusinessRequest;
using services::GlobalVar;

namespace {
const QString kScript = QStringLiteral("call.php");
}

CallBackRequest::CallBackRequest(Outcomes outcomes, QObject* parent)
    : QObject(parent), outcomes_(std::move(outcomes)) {}

void CallBackRequest::send(const QString& called) {
    const QString mobile = BusinessRequest::mobile();
    const QString softId = BusinessRequest::softId();
    const auto request = services::SignedRequest::business(kScript)
                             .closeConnection()
                             .field(QStringLiteral("mobile"), mobile)
                             .field(QStringLiteral("softid"), softId)
                             .field(QStringLiteral("called"), called)
                             .field(QStringLiteral("account"), BusinessRequest::account())
                             .signature({mobile, softId, called})
                             .multiAgent()
                             .apn()
                             .version()
                             .field(QStringLiteral("call2"), QStringLiteral("1"));
    if (!http_) http_ = new platform::HttpClient(this);
    startTime_ = GlobalVar::getTimeChuo();
    const QString url = request.request().url;
    // Sent untimed: the timing line belongs to a reply that is read, and an
    // error page is none.
    request.send(
        *http_,
        [this](const platform::HttpResponse& r) {
            if (ignoring_) return;
            if (r.status >= 400)
                outcomes_.refused({});
            else
                readReply(r.text());
        },
        [this, url](const platform::HttpResponse&) {
            GlobalVar::writeTheInfoToTheLocal(BusinessRequest::failureLine(url, true));
            if (!ignoring_) outcomes_.failed();
        });
}

void CallBackRequest::readReply(const QString& reply) {
    const quint64 endTime = GlobalVar::getTimeChuo();
    GlobalVar::writeTheInfoToTheLocal(
        BusinessRequest::timingLine(QStringLiteral("call"), BusinessRequest::addressFor(kScript),
                                    GlobalVar::preRequestTimeAndAfterRequestTime(startTime_, endTime)));
    if (reply.isEmpty() || !reply.contains(QLatin1Char('|'))) {
        GlobalVar::writeTheInfoToTheLocal(BusinessRequest::emptyReplyLine());
        outcomes_.refused({});
        return;
    }
    const QStringList fields = reply.split(QLatin1Char('|'));
    if (fields[0] != QLatin1String("1")) {
        outcomes_.refused(fields[1]);
        return;
    }
    if (fields.size() != 2) return;  // read no further
    if (fields[1].contains(QLatin1String("QB"))) {
        platform::UserDefaults::standard().setString(keys::QbKey, fields[1]);
        platform::UserDefaults::standard().synchronize();
        outcomes_.accepted(std::nullopt);
    } else {
        outcomes_.accepted(fields[1]);
    }
}

void CallBackRequest::cancel() {
    if (http_) http_->cancelAll();
}

void CallBackRequest::forgetCallTimeKey() {
    platform::UserDefaults::standard().remove(keys::QbKey);
    platform::UserDefaults::standard().synchronize();
}
