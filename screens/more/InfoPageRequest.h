#pragma once
#include "platform/core/HttpClient.h"

#include <QString>
#include <functional>

namespace services {
class ServiceContext;
}

// The More tab's information pages ("getmsg.php"): the request for a page
// type and the page text of its reply. Types: 2 tariffs, 4 help, 5 about us,
// 7 latest offers, 8 invitation. The request carries the context's
// subscriber and goes to its business server.
class InfoPageRequest {
public:
    using Answer = std::function<void(int type, const platform::HttpResponse&)>;

    InfoPageRequest(platform::HttpClient& http, const services::ServiceContext& context)
        : http_(http), context_(context) {}

    // Each answer comes back with the type it asked for, so two requests that
    // overlap open each its own page.
    void send(int type, Answer onAnswer, platform::HttpClient::Handler onFailure);

    static bool isPageType(int type);
    // The invitation page offers the invitation button.
    static bool offersInvitation(int type) { return type == 8; }
    // The cleaned second field of a "1|..." reply; empty for any other reply.
    static QString pageText(const QString& reply);

private:
    platform::HttpClient& http_;
    const services::ServiceContext& context_;
};
