#pragma once
#include "platform/core/HttpClient.h"

namespace services {
class ServiceContext;
}

// The pictures the answer screen shows during a call: asked of the ad
// server (type 1) and kept in the settings as "jietingImagecount" and one
// "callStrN" address per picture, for the call screens to read.
class AnswerPictures {
public:
    static constexpr int kMaxPictures = 100;
    static constexpr int kRequestTimeoutMs = 30000;

    AnswerPictures(platform::HttpClient& http, const services::ServiceContext& context);

    platform::HttpRequest request() const;
    // Sends the request; the answer is stored, a failure logged.
    void fetch();
    // Stores the count and addresses of a "code 0" answer; any other code
    // leaves no pictures (the older addresses stay, unread).
    void store(const platform::HttpResponse& answer);

private:
    platform::HttpClient& http_;
    const services::ServiceContext& context_;
};
