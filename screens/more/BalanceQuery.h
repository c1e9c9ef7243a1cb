#pragma once
#include "platform/core/HttpClient.h"

#include <QString>
#include <QtGlobal>

namespace services {
class ServiceContext;
}

// The More tab's balance query ("balance.php"): sends it with the context's
// subscriber, writes the context's diagnostic line for its answer or
// failure, and reads the answer into what the tab shows by the context's
// plan settings. It keeps its own timing rather than a timed send
// because an empty answer gets the empty-reply line alone, no timing line.
class BalanceQuery {
public:
    struct Outcome {
        enum class Kind { Nothing, Balance, Refused };
        Kind kind = Kind::Nothing;
        QString text;  // the balance text, for Balance
    };

    // The context's clock times the request for the timing line.
    BalanceQuery(platform::HttpClient& http, const services::ServiceContext& context)
        : http_(http), context_(context) {}

    void send(platform::HttpClient::Handler onAnswer, platform::HttpClient::Handler onFailure);
    // Logs the answer; Nothing for an empty answer or one that does not
    // split into three fields, Refused when the server says no.
    Outcome answered(const platform::HttpResponse& response);
    // Logs the failure.
    void failed(const platform::HttpResponse& response);

private:
    platform::HttpClient& http_;
    const services::ServiceContext& context_;
    quint64 startTime_ = 0;
};
