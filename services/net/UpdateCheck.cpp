#include "services/net/UpdateCheck.h"

#include "services/net/ServerNotice.h"
#include "services/state/BusinessRequest.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/ServiceContext.h"

#include <QUrl>

namespace services {

platform::HttpRequest UpdateCheck::request(const ServiceContext& context) {
    platform::HttpRequest request;
    request.url = context.soft(QString::fromLatin1(keys::soft::UpdateUrl)).value_or(QString());
    request.rawBody =
        QStringLiteral(
            "<root><productid>%1</productid><platform>%2</platform>"
            "<version>%3</version></root>")
            .arg(context.softId().toHtmlEscaped(), BusinessRequest::platformName(), context.version().toHtmlEscaped())
            .toUtf8();
    request.timeoutMs = BusinessRequest::kTimeoutMs;
    return request;
}

void UpdateCheck::send(platform::HttpClient& http, const ServiceContext& context,
                       platform::HttpClient::Handler onAnswer, platform::HttpClient::Handler onFailure) {
    http.send(request(context), std::move(onAnswer), std::move(onFailure));
}

UpdateCheck::Outcome UpdateCheck::outcomeOf(const platform::HttpResponse& answer) {
    const QString reply = answer.text();
    if (!ServerNotice::offersUpdate(reply)) return {Result::Current, {}};
    const QString link = ServerNotice::updateLink(reply).value_or(QString()).trimmed();
    if (link.isEmpty()) return {Result::OfferWithoutLink, {}};
    return {Result::Offer, link};
}

bool UpdateCheck::isWebLink(const QString& link) {
    const QString trimmed = link.trimmed();
    if (trimmed.isEmpty()) return false;
    const QUrl url(trimmed);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

}  // namespace services
