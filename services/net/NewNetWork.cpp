#include "services/net/NewNetWork.h"

#include "platform/core/HttpClient.h"
#include "platform/core/WebAddress.h"
#include "services/state/GlobalVar.h"

#include <QDebug>
#include <QStringDecoder>

namespace services {

NewNetWork::NewNetWork(QObject* parent) : QObject(parent), http_(new platform::HttpClient(this)) {}

NewNetWork::~NewNetWork() = default;

QString NewNetWork::Getmd5code(const QString& value) {
    return GlobalVar::md5Str(value);
}

bool NewNetWork::isLoading() const {
    return http_->pendingCount() > 0;
}

void NewNetWork::getNetUrl(const QString& url, const QString& body) {
    if (!platform::WebAddress::isWeb(url)) {
        qInfo() << "链接失败";
        return;
    }
    qInfo() << "链接成功";
    http_->cancelAll();
    platform::HttpRequest request;
    request.url = url;
    request.rawBody = body.toUtf8();
    request.timeoutMs = kTimeoutMs;
    http_->send(
        request,
        [this](const platform::HttpResponse& response) {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString text = decoder.decode(response.body);
            // An empty reply, or one that is not UTF-8, is no result.
            if (text.isEmpty() || decoder.hasError()) {
                if (delegate_) delegate_->getEmptyResults();
                return;
            }
            if (delegate_) delegate_->getTheAnalysizeResults(text);
        },
        [this](const platform::HttpResponse& response) {
            qInfo().noquote() << "NewNetWork failure:" << response.error;
            if (delegate_) delegate_->getFailResults(QStringLiteral("网络不通或者连接超时"));
        });
}

}  // namespace services
