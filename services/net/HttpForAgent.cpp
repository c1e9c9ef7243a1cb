#include "services/net/HttpForAgent.h"

#include "platform/core/Bundle.h"
#include "platform/core/HttpClient.h"
#include "platform/core/UserDefaults.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/GlobalVar.h"
#include "services/state/ServiceContext.h"

#include <QDebug>
#include <QUrl>

namespace services {

namespace {

// Text put into the XML document cannot open or close elements.
QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// Formatting nothing gives "(null)", which the ad server has always received
// for a missing value (the launch picture is asked for before any login).
QString orNull(const std::optional<QString>& value) {
    return value ? escaped(*value) : QStringLiteral("(null)");
}

}  // namespace

HttpForAgent::HttpForAgent(QObject* parent) : QObject(parent), http_(new platform::HttpClient(this)) {}

HttpForAgent::HttpForAgent(const ServiceContext& context, QObject* parent) : HttpForAgent(parent) {
    context_ = &context;
}

HttpForAgent::~HttpForAgent() {
    delegate_ = nullptr;
    http_->cancelAll();
}

bool HttpForAgent::isLoading() const {
    return http_->pendingCount() > 0;
}

namespace {

QString document(const QString& adType, const std::optional<QString>& cert, const std::optional<QString>& softId,
                 const std::optional<QString>& mobile) {
    return QStringLiteral(
               "<root><adtype>%1</adtype><cert>%2</cert><productid>%3</productid>"
               "<platform>iphone</platform><mobile>%4</mobile></root>")
        .arg(escaped(adType), orNull(cert), orNull(softId), orNull(mobile));
}

QString pictureBase(const std::optional<QString>& adUrl) {
    return QStringLiteral("http://%1:8008/").arg(QUrl(adUrl.value_or(QString())).host());
}

}  // namespace

QString HttpForAgent::requestBody(const ServiceContext& context, const QString& adType) {
    const auto& settings = context.settings();
    // "CERT_NUM" (absent when none) when "agentAd" is "1", else the empty text.
    const std::optional<QString> cert = settings.string(QString::fromLatin1(keys::AgentAd)) == QStringLiteral("1")
                                            ? settings.string(QString::fromLatin1(keys::CertNum))
                                            : std::optional<QString>(QString());
    return document(adType, cert, context.soft(QString::fromLatin1(keys::soft::SoftId)),
                    settings.string(QString::fromLatin1(keys::LoginUserKey)));
}

QString HttpForAgent::requestBody(const QString& adType) {
    return document(adType, GlobalVar::getTheCertNum(), platform::Bundle::soft(keys::soft::SoftId),
                    GlobalVar::loginUserKey());
}

QString HttpForAgent::pictureBaseAddress(const ServiceContext& context) {
    return pictureBase(context.soft(QString::fromLatin1(keys::soft::AdUrl)));
}

QString HttpForAgent::pictureBaseAddress() {
    return pictureBase(platform::Bundle::soft(keys::soft::AdUrl));
}

void HttpForAgent::requestData(const QString& adType, const QString& tag) {
    const QString body = context_ ? requestBody(*context_, adType) : requestBody(adType);
    loadData(QString(), body.toUtf8(), tag);
}

void HttpForAgent::loadData(const QString& /*address*/, const QByteArray& body, const QString& tag) {
    // The new request replaces the old one, which then answers nobody.
    http_->cancelAll();
    platform::HttpRequest request;
    const auto adUrl =
        context_ ? context_->soft(QString::fromLatin1(keys::soft::AdUrl)) : platform::Bundle::soft(keys::soft::AdUrl);
    request.url = adUrl.value_or(QString());
    request.tag = tag;
    request.rawBody = body;
    request.timeoutMs = kTimeoutMs;
    http_->send(
        request,
        [this](const platform::HttpResponse& response) {
            if (!delegate_) return;
            const QString text = response.text();
            if (response.tag == QLatin1String("getAdv")) {
                delegate_->requestAdvSuccess(text);
            } else if (response.tag == QLatin1String("getLaunchView")) {
                delegate_->requestLuanchViewSuccess(text);
            } else if (response.tag == QLatin1String("queryPri")) {
                delegate_->requestQueryPriSuccess(text);
            }
        },
        [](const platform::HttpResponse& response) {
            qInfo().noquote() << QStringLiteral("获取失败=username=%1  Error====%2").arg(response.tag, response.error);
        });
}

}  // namespace services
