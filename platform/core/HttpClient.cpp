#include "platform/core/HttpClient.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace platform {

QByteArray HttpRequest::formBody() const {
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name);
        body += '=';
        body += QUrl::toPercentEncoding(value);
    }
    return body;
}

struct HttpClient::Pending {
    QString tag;
    QString url;
    Handler onSuccess;
    Handler onFailure;
    QTimer* timer = nullptr;  // child of the reply
    bool timedOut = false;
};

HttpClient::HttpClient(QObject* parent) : QObject(parent) {
    // Handlers belong on the main thread even when a worker builds the
    // client: a worker without an event loop would never hear back.
    QCoreApplication* app = QCoreApplication::instance();
    if (!parent && app && thread() != app->thread())
        moveToThread(app->thread());
}

HttpClient::~HttpClient() {
    cancelAll();
}

void HttpClient::send(const HttpRequest& request, Handler onSuccess, Handler onFailure) {
    if (QThread::currentThread() == thread()) {
        start(request, std::move(onSuccess), std::move(onFailure));
        return;
    }
    // Started on the owner's thread; dropped if the client is gone by then.
    QMetaObject::invokeMethod(
        this,
        [this, request, onSuccess = std::move(onSuccess), onFailure = std::move(onFailure)] {
            start(request, onSuccess, onFailure);
        },
        Qt::QueuedConnection);
}

void HttpClient::start(const HttpRequest& request, Handler onSuccess, Handler onFailure) {
    // Made here, on the owner's thread, which need not be the builder's.
    if (!manager_)
        manager_ = new QNetworkAccessManager(this);
    QNetworkRequest req{QUrl(request.url)};
    if (!request.persistentConnection)
        req.setRawHeader("Connection", "close");

    QNetworkReply* reply = nullptr;
    if (request.method == HttpRequest::Method::Get) {
        reply = manager_->get(req);
    } else {
        const bool isForm = !request.fields.isEmpty();
        QString type = request.contentType;
        if (type.isEmpty())
            type = isForm ? QStringLiteral("application/x-www-form-urlencoded; charset=utf-8")
                          : QStringLiteral("text/xml; charset=utf-8");
        req.setHeader(QNetworkRequest::ContentTypeHeader, type);
        reply = manager_->post(req, isForm ? request.formBody() : request.rawBody);
    }

    auto pending = std::make_unique<Pending>();
    pending->tag = request.tag;
    pending->url = request.url;
    pending->onSuccess = std::move(onSuccess);
    pending->onFailure = std::move(onFailure);
    pending->timer = new QTimer(reply);
    pending->timer->setSingleShot(true);
    Pending* raw = pending.get();
    connect(pending->timer, &QTimer::timeout, this, [raw, reply] {
        raw->timedOut = true;
        reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
    pending_.emplace(reply, std::move(pending));
    raw->timer->start(request.timeoutMs > 0 ? request.timeoutMs : 30000);
}

void HttpClient::finish(QNetworkReply* reply) {
    auto it = pending_.find(reply);
    if (it == pending_.end())
        return;
    std::unique_ptr<Pending> pending = std::move(it->second);
    pending_.erase(it);
    pending->timer->stop();

    HttpResponse response;
    response.tag = pending->tag;
    response.url = pending->url;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    response.status = status.isValid() ? status.toInt() : 0;
    response.body = reply->readAll();
    reply->deleteLater();

    // Any complete answer with a status is the sender's to judge, 4xx and 5xx
    // too; errors below 200 are the transport's (refused, cut short, ...),
    // except the one Qt derives from a 407 answer.
    const QNetworkReply::NetworkError error = reply->error();
    const bool statusError =
        error >= 200 ||
        (error == QNetworkReply::ProxyAuthenticationRequiredError && response.status == 407);
    const bool answered = !pending->timedOut && response.status > 0 &&
                          (error == QNetworkReply::NoError || statusError);
    if (!answered) {
        response.error = pending->timedOut ? QStringLiteral("timed out") : reply->errorString();
        response.status = 0;
        response.body.clear();
    }
    // The handler may destroy this client; nothing touches it afterwards.
    Handler handler = answered ? std::move(pending->onSuccess) : std::move(pending->onFailure);
    pending.reset();
    if (handler)
        handler(response);
}

void HttpClient::cancelAll() {
    auto dropped = std::move(pending_);
    pending_.clear();
    for (auto& [reply, pending] : dropped) {
        QObject::disconnect(reply, nullptr, this, nullptr);
        QObject::disconnect(pending->timer, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
}

int HttpClient::pendingCount() const {
    return static_cast<int>(pending_.size());
}

}  // namespace platform
