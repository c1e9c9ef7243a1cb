#include "services/state/SignedRequest.h"

#include "services/state/BusinessRequest.h"
#include "services/state/GlobalVar.h"
#include "services/state/ServiceContext.h"

namespace services {

SignedRequest SignedRequest::business(const ServiceContext& context, const QString& script, const QString& tag) {
    return SignedRequest(&context, BusinessRequest::form(context.businessAddress(script), tag));
}

SignedRequest SignedRequest::to(const ServiceContext& context, const QString& url, const QString& tag) {
    return SignedRequest(&context, BusinessRequest::form(url, tag));
}

SignedRequest SignedRequest::business(const QString& script, const QString& tag) {
    return SignedRequest(nullptr, BusinessRequest::businessForm(script, tag));
}

SignedRequest& SignedRequest::field(const QString& name, const QString& value) {
    request_.addField(name, value);
    return *this;
}

SignedRequest& SignedRequest::signature(const QStringList& values, SigningConstant which) {
    return field(QStringLiteral("md5"), context_ ? context_->sign(values, which) : RequestSigner::sign(values, which));
}

SignedRequest& SignedRequest::multiAgent() {
    return field(QStringLiteral("multiAgent"), context_ ? context_->multiAgent() : BusinessRequest::multiAgent());
}

SignedRequest& SignedRequest::apn() {
    return field(QStringLiteral("apn"), context_ ? context_->apn() : BusinessRequest::apn());
}

SignedRequest& SignedRequest::version() {
    return field(QStringLiteral("version"), context_ ? context_->version() : BusinessRequest::version());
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
    const ServiceContext* context = context_;
    const quint64 start = context ? quint64(context->nowMs()) : GlobalVar::getTimeChuo();
    const QString url = request_.url;
    const bool twoBlanks = failureLine == FailureLine::TwoBlanks;
    http.send(
        request_,
        [context, operation, url, start, onAnswer = std::move(onAnswer)](const platform::HttpResponse& response) {
            if (context) {
                const quint64 elapsed = quint64(context->nowMs()) - start;  // wraps modulo 2^64
                context->diagnose(context->timingLine(operation, url, elapsed));
            } else {
                const quint64 elapsed = GlobalVar::preRequestTimeAndAfterRequestTime(start, GlobalVar::getTimeChuo());
                GlobalVar::writeTheInfoToTheLocal(BusinessRequest::timingLine(operation, url, elapsed));
            }
            if (onAnswer) onAnswer(response);
        },
        [context, url, twoBlanks, onFailure = std::move(onFailure)](const platform::HttpResponse& response) {
            if (context)
                context->diagnose(context->failureLine(url, twoBlanks));
            else
                GlobalVar::writeTheInfoToTheLocal(BusinessRequest::failureLine(url, twoBlanks));
            if (onFailure) onFailure(response);
        });
}

}  // namespace services
