/*
 * Builds the configuration request. The URL is the stored configuration address, or else the
 * bundle's. The body is an XML document carrying the product id as both product and agent, plus a
 * signature over the product id, the certificate number and the platform text.
 */
#include "shell/app/ConfigurationRequest.h"

#include "platform/core/UserDefaults.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/ServiceContext.h"

#include <optional>

namespace {

// Formatting nothing gives "(null)", which the server has always received
// for a missing value.
QString orNull(const std::optional<QString>& value) {
    // An empty string stays empty. Only a missing value becomes "(null)".
    return value ? *value : QStringLiteral("(null)");
}

}  // namespace

QString ConfigurationRequest::url() const {
    const QString stored = context_.settings().string(QString::fromLatin1(keys::FinalKuozhanUrl)).value_or(QString());
    // An empty stored address counts as none, and the bundle's address is used.
    if (!stored.isEmpty()) return stored;
    return context_.soft(QString::fromLatin1(keys::soft::ExtaUrl)).value_or(QString());
}

QString ConfigurationRequest::body() const {
    const auto& settings = context_.settings();
    // "CERT_NUM" (absent when none) when "agentAd" is "1", else the empty text.
    const std::optional<QString> cert = settings.string(QString::fromLatin1(keys::AgentAd)) == QStringLiteral("1")
                                            ? settings.string(QString::fromLatin1(keys::CertNum))
                                            : std::optional<QString>(QString());
    const std::optional<QString> softId = context_.soft(QString::fromLatin1(keys::soft::SoftId));
    const QString signature = context_.sign({orNull(softId), orNull(cert), QStringLiteral("iphone")});
    // The id is escaped for XML. A missing id leaves both elements empty, while the signature used
    // "(null)".
    const QString product = softId.value_or(QString()).toHtmlEscaped();
    return QStringLiteral(
               "<request><productid>%1</productid><agentid>%1</agentid><platform>iphone</platform>"
               "<md5>%2</md5></request>")
        .arg(product, signature);
}

platform::HttpRequest ConfigurationRequest::make(const QString& tag, int timeoutMs) const {
    platform::HttpRequest request;
    request.url = url();
    request.tag = tag;
    // The body is sent as UTF-8. The method is left at HttpRequest's default.
    request.rawBody = body().toUtf8();
    request.timeoutMs = timeoutMs;
    return request;
}
