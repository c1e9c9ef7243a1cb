#pragma once
#include "platform/core/HttpClient.h"

#include <QString>
#include <QtGlobal>
#include <functional>

// The More tab's balance query ("balance.php"): sends it, writes the
// diagnostic log's line for its answer or failure, and reads the answer into
// what the tab shows. It keeps its own timing rather than a timed send
// because an empty answer gets the empty-reply line alone, no timing line.
class BalanceQuery {
public:
    struct Outcome {
        enum class Kind { Nothing, Balance, Refused };
        Kind kind = Kind::Nothing;
        QString text;  // the balance text, for Balance
    };

    // The clock gives milliseconds since 1970, for the timing line.
    BalanceQuery(platform::HttpClient& http, std::function<quint64()> clockMs)
        : http_(http), clockMs_(std::move(clockMs)) {}

    void send(platform::HttpClient::Handler onAnswer, platform::HttpClient::Handler onFailure);
    // Logs the answer; Nothing for an empty answer or one that does not
    // split into three fields, Refused when the server says no.
    Outcome answered(const platform::HttpResponse& response);
    // Logs the failure.
    void failed(const platform::HttpResponse& response);

private:
    platform::HttpClient& http_;
    std::function<quint64()> clockMs_;
    quint64 startTime_ = 0;
};
