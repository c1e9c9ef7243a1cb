#pragma once
#include <QString>
#include <QStringList>

#include "platform/core/HttpClient.h"
#include "services/state/RequestSigner.h"

namespace services {

class ServiceContext;

// A signed form request to the service's servers, built field by field in the
// order the server scripts list them. The common fields are one call each;
// sendTimed() keeps the diagnostic log's timing line for the answer. The
// common values, the signing constants, the clock and the log are the
// context's.
class SignedRequest {
public:
    enum class FailureLine { OneBlank, TwoBlanks };

    // To "<requestIp>/<script>".
    static SignedRequest business(const ServiceContext& context, const QString& script, const QString& tag = {});
    // To an absolute address (the information and call-time servers).
    static SignedRequest to(const ServiceContext& context, const QString& url, const QString& tag = {});
    // To "<requestIp>/<script>" on the process's stored values, for the screens that build
    // their own requests.
    static SignedRequest business(const QString& script, const QString& tag = {});

    SignedRequest& field(const QString& name, const QString& value);
    // "md5": the signature of values with the chosen constant.
    SignedRequest& signature(const QStringList& values, SigningConstant which = SigningConstant::Short);
    SignedRequest& multiAgent();  // "multiAgent"
    SignedRequest& apn();         // "apn"
    SignedRequest& version();     // "version"
    // "Connection: close" instead of a kept connection.
    SignedRequest& closeConnection();

    const platform::HttpRequest& request() const { return request_; }

    // Sends; the log is left alone.
    void send(platform::HttpClient& http, platform::HttpClient::Handler onAnswer,
              platform::HttpClient::Handler onFailure) const;
    // Sends and logs: on an answer (empty or not, before onAnswer) the timing
    // line of operation measured from this call, on a failure the failure line.
    void sendTimed(platform::HttpClient& http, const QString& operation, platform::HttpClient::Handler onAnswer,
                   platform::HttpClient::Handler onFailure, FailureLine failureLine = FailureLine::OneBlank) const;

private:
    SignedRequest(const ServiceContext* context, platform::HttpRequest request)
        : context_(context), request_(std::move(request)) {}
    const ServiceContext* context_;  // none: the process's stored values
    platform::HttpRequest request_;
};

}  // namespace services
