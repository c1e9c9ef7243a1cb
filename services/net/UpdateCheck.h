#pragma once
#include "platform/core/HttpClient.h"

#include <QString>

namespace services {

class ServiceContext;

// The upgrade check every screen asks: the product, platform and version
// posted as XML to the bundle's update address, and the reading of the
// answer. Screens decide what to show; the link rule is the same for all.
class UpdateCheck {
public:
    enum class Result {
        Current,           // no newer version
        Offer,             // a newer version with a link (opened only when isWebLink)
        OfferWithoutLink,  // a newer version and nothing to open: ignored
    };
    struct Outcome {
        Result result = Result::Current;
        QString link;  // Offer only: trimmed, never empty
    };

    // "<root><productid>…</productid><platform>iphone</platform><version>…</version></root>"
    // to the context's "soft-update-url", with its soft-id and version.
    static platform::HttpRequest request(const ServiceContext& context);
    // Sends request(); a transport failure goes to onFailure, every answer to onAnswer.
    static void send(platform::HttpClient& http, const ServiceContext& context, platform::HttpClient::Handler onAnswer,
                     platform::HttpClient::Handler onFailure);
    static Outcome outcomeOf(const platform::HttpResponse& answer);

    // The only links an offer may hand to the system: http or https. A server
    // must not make the phone dial, message or open files through an offer.
    static bool isWebLink(const QString& link);
};

}  // namespace services
