#pragma once
#include "platform/core/HttpClient.h"

#include <QString>

// The server notice: type 6 of the information script, a signed business
// request, and the text of its "1|notice" answer cleaned of the stretches
// the server marks with a backslash and "n". When to show it is the
// screen's matter.
class NoticeFeed {
public:
    static void send(platform::HttpClient& http, platform::HttpClient::Handler onAnswer,
                     platform::HttpClient::Handler onFailure);
    // The notice to show; empty when the answer carries none.
    static QString noticeOf(const platform::HttpResponse& answer);
};
