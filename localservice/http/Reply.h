#pragma once
#include <chrono>
#include <string>

#include "localservice/http/RecordedRequest.h"

namespace localservice {

// What a route answers. A test scripts one to force a status, a slow answer
// or a connection dropped before any answer.
struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain; charset=utf-8";
    NameValueList headers;
    std::chrono::milliseconds delay{0};
    bool dropConnection = false;
    // Announces a longer body, sends this one and cuts the connection.
    bool cutShort = false;

    static Reply text(std::string body, int status = 200) {
        Reply r;
        r.body = std::move(body);
        r.status = status;
        return r;
    }
    static Reply xml(std::string body) {
        Reply r;
        r.body = std::move(body);
        r.contentType = "text/xml; charset=utf-8";
        return r;
    }
    static Reply json(std::string body) {
        Reply r;
        r.body = std::move(body);
        r.contentType = "application/json; charset=utf-8";
        return r;
    }
    static Reply png(std::string body) {
        Reply r;
        r.body = std::move(body);
        r.contentType = "image/png";
        return r;
    }
    static Reply dropped() {
        Reply r;
        r.dropConnection = true;
        return r;
    }
    static Reply cutAfter(std::string partialBody) {
        Reply r;
        r.body = std::move(partialBody);
        r.cutShort = true;
        return r;
    }
    Reply& after(std::chrono::milliseconds d) {
        delay = d;
        return *this;
    }
};

}  // namespace localservice
