#include "services/state/SignedRequest.h"

#include "services/state/BusinessRequest.h"
#include "services/state/GlobalVar.h"

namespace services {

SignedRequest SignedRequest::business(const QString& script, const QString& tag) {
    return SignedRequest(BusinessRequest::businessForm(script, tag));
}

SignedRequest SignedRequest::to(const QString& url, const QString& tag) {
    return SignedRequest(BusinessRequest::form(url, tag));
}

SignedRequest& SignedRequest::field(const QString& name, const QString& value) {
    request_.addField(name, value);
    return *this;
}

SignedRequest& SignedRequest::signature(const QStringList& values, SigningConstant which) {
    return field(QStringLiteral("md5"), RequestSigner::sign(values, which));
}

SignedRequest& SignedRequest::multiAgent() {
    return field(QStringLiteral("multiAgent"), BusinessRequest::multiAgent());
}

SignedRequest& SignedRequest::apn() {
    return field(QStringLiteral("apn"), BusinessRequest::apn());
}

SignedRequest& SignedRequest::version() {
    return field(QStringLiteral("version"), BusinessRequest::version());
}

SignedRequest& SignedRequest::closeConnection() {
    request_.persistentConnection = false;
    return *this;
}

void SignedRequest::send(platform::HttpClient& http, platform::HttpClient::Handler onAnswer,
                         platform::HttpClient::Handler onFailure) const {
    http.send(request_, std::move(onAnswer), std::move(onFailure));
}

void SignedRequest::sendTimed(platform::HttpClient& http, const QString& operation,
                              platform::HttpClient::Handler onAnswer, platform::HttpClient::Handler onFailure,
                              FailureLine failureLine) const {
    const quint64 start = GlobalVar::getTimeChuo();
    const QString url = request_.url;
    http.send(
        request_,
        [operation, url, start, onAnswer = std::move(onAnswer)](const platform::HttpResponse& response) {
            const quint64 elapsed = GlobalVar::preRequestTimeAndAfterRequestTime(start, GlobalVar::getTimeChuo());
            GlobalVar::writeTheInfoToTheLocal(BusinessRequest::timingLine(operation, url, elapsed));
            if (onAnswer) onAnswer(response);
        },
        [url, failureLine, onFailure = std::move(onFailure)](const platform::HttpResponse& response) {
            GlobalVar::writeTheInfoToTheLocal(BusinessRequest::failureLine(url, failureLine == FailureLine::TwoBlanks));
            if (onFailure) onFailure(response);
        });
}

}  // namespace services
