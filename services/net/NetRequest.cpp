#include "services/net/NetRequest.h"

#include "platform/core/HttpClient.h"
#include "platform/core/WebAddress.h"
#include "platform/core/UserDefaults.h"
#include "services/state/BusinessRequest.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/ServiceContext.h"

#include <QDebug>

namespace services {

NetRequest::NetRequest(const ServiceContext& context, QObject* parent)
    : QObject(parent), context_(context), http_(new platform::HttpClient(this)) {}

NetRequest::~NetRequest() = default;

bool NetRequest::isLoading() const {
    return http_->pendingCount() > 0;
}

QString NetRequest::takeMsisdn() const {
    auto& defaults = context_.settings();
    const QString temp = defaults.string(keys::TempPhoto).value_or(QString());
    if (defaults.contains(keys::TempPhoto)) {
        defaults.remove(keys::TempPhoto);
        defaults.synchronize();
    }
    if (!temp.isEmpty()) return temp;
    return defaults.string(keys::LoginUserKey).value_or(QString());
}

void NetRequest::getNetWork(const QString& url, const QString& body) {
    if (!platform::WebAddress::isWeb(url)) {
        qInfo() << "链接失败";
        return;
    }
    qInfo() << "链接成功";
    const QByteArray softId = context_.softId().toUtf8();
    platform::HttpRequest request;
    request.url = url;
    request.rawBody = body.toUtf8();
    request.contentType = QStringLiteral("text/xml;charset=utf-8");
    request.timeoutMs = kTimeoutMs;
    request.headers = {{"mcid", softId},
                       {"product", softId},
                       {"platform", BusinessRequest::platformName().toUtf8()},
                       {"msisdn", takeMsisdn().toUtf8()}};
    http_->send(
        request,
        [this](const platform::HttpResponse& response) {
            const QString text = QString::fromUtf8(response.body);
            qDebug().noquote() << "theXML is:" + text;
            if (!text.isEmpty() && delegate_) delegate_->Delegate_FeedBack(this, text);
        },
        [this](const platform::HttpResponse& response) {
            qInfo().noquote() << "NetRequest failure:" << response.error;
            if (delegate_) delegate_->Delegate_FeedBackFail(this, QStringLiteral("网络不通或者连接超时"));
        });
}

}  // namespace services
