#pragma once
#include "platform/core/HttpClient.h"

#include <QString>

namespace services {
class ServiceContext;
}

// The request for this software's configuration: the stored configuration
// address (the bundle's until a reply names one) and the document signed
// with the product id and, for agent ads, the certificate number.
class ConfigurationRequest {
public:
    explicit ConfigurationRequest(const services::ServiceContext& context) : context_(context) {}

    // Stored "FINALKUOZHANURL", else the bundle's "soft-exta-url".
    QString url() const;
    // "{PRODUCT}{CERT}iphone{CONSTANT}" signed; the request document.
    QString body() const;
    platform::HttpRequest make(const QString& tag, int timeoutMs) const;

private:
    const services::ServiceContext& context_;
};
