#pragma once
#include "platform/core/HttpClient.h"

// The pictures the answer screen shows during a call: asked of the ad
// server (type 1) and kept in the defaults as "jietingImagecount" and one
// "callStrN" address per picture, for the call screens to read.
class AnswerPictures {
public:
    static constexpr int kMaxPictures = 100;
    static constexpr int kRequestTimeoutMs = 30000;

    static void send(platform::HttpClient& http, platform::HttpClient::Handler onAnswer,
                     platform::HttpClient::Handler onFailure);
    // Stores the count and addresses of a "code 0" answer; any other code
    // leaves no pictures (the older addresses stay, unread).
    static void store(const platform::HttpResponse& answer);
    static void logFailure(const platform::HttpResponse& response);
};
