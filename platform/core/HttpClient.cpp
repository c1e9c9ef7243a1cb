/*
 * Implements HttpClient on raw TCP or TLS sockets. send hops to the client's thread, and start
 * creates a Pending record owned by pending_ and arms its single-shot time-out. open builds the
 * request bytes and wires the socket signals into an HttpResponseReader. finish is the single
 * exit: it either follows a GET redirect or removes the record and calls one handler. Membership
 * in pending_ is the liveness check, so a callback whose Pending is gone does nothing.
 */
#include "platform/core/HttpClient.h"

#include "platform/core/HttpResponseReader.h"

#include <QCoreApplication>
#include <QSslSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace platform {

namespace {

constexpr int kMostRedirects = 5;

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QByteArray requestBytes(const HttpRequest& request, const QUrl& url) {
    const bool get = request.method == HttpRequest::Method::Get;
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) target = "/";
    if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();

    QByteArray head = (get ? "GET " : "POST ") + target + " HTTP/1.1\r\n";
    head += "Host: " + url.host(QUrl::FullyEncoded).toLatin1();
    const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : 80;
    // url.port(defaultPort) returns the default when the URL names no port.
    if (url.port(defaultPort) != defaultPort) head += ':' + QByteArray::number(url.port());
    head += "\r\n";
    QByteArray body;
    if (!get) {
        const bool isForm = !request.fields.isEmpty();
        body = isForm ? request.formBody() : request.rawBody;
        QString type = request.contentType;
        if (type.isEmpty() && isForm) type = QStringLiteral("application/x-www-form-urlencoded; charset=utf-8");
        if (!type.isEmpty()) head += "Content-Type: " + type.toLatin1() + "\r\n";
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    }
    for (const auto& [name, value] : request.headers) head += name + ": " + value + "\r\n";
    if (!request.persistentConnection) head += "Connection: close\r\n";
    return head + "\r\n" + body;
}

}  // namespace

// Each name and value is percent-encoded as UTF-8 and the pairs are joined with '&'; for example
// "a b" with value "c&d" gives a%20b=c%26d.
QByteArray HttpRequest::formBody() const {
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty()) body += '&';
        body += QUrl::toPercentEncoding(name);
        body += '=';
        body += QUrl::toPercentEncoding(value);
    }
    return body;
}

struct HttpClient::Pending {
    HttpRequest request;
    QUrl url;  // where the request goes now (after redirects)
    Handler onSuccess;
    Handler onFailure;
    QTcpSocket* socket = nullptr;  // owned here, freed by the event loop
    QTimer* timer = nullptr;       // child of the client
    std::unique_ptr<HttpResponseReader> reader;
    int redirects = 0;

    void dropSocket() {
        if (!socket) return;
        // Disconnecting before abort keeps the abort from firing errorOccurred into a finished
        // request.
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        socket->abort();
        socket->deleteLater();
        socket = nullptr;
    }
    ~Pending() {
        dropSocket();
        // Possibly inside the timer's own signal: freed by the event loop
        // (or with the client, its parent).
        timer->stop();
        QObject::disconnect(timer, nullptr, nullptr, nullptr);
        timer->deleteLater();
    }
};

HttpClient::HttpClient(QObject* parent) : QObject(parent) {
    // Handlers belong on the main thread even when a worker builds the
    // client: a worker without an event loop would never hear back.
    QCoreApplication* app = QCoreApplication::instance();
    // Only a parentless client moves, because a parent fixes its child's thread.
    if (!parent && app && thread() != app->thread()) moveToThread(app->thread());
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
            // The request and the handlers were captured by value, since the caller's objects may
            // be gone by the time this runs.
            start(request, onSuccess, onFailure);
        },
        Qt::QueuedConnection);
}

void HttpClient::start(const HttpRequest& request, Handler onSuccess, Handler onFailure) {
    auto owned = std::make_unique<Pending>();
    Pending* pending = owned.get();
    pending->request = request;
    pending->url = QUrl(request.url);
    pending->onSuccess = std::move(onSuccess);
    pending->onFailure = std::move(onFailure);
    // Parented to the client, so a timer not yet freed by the event loop goes with the client.
    pending->timer = new QTimer(this);
    pending->timer->setSingleShot(true);
    connect(pending->timer, &QTimer::timeout, this, [this, pending] { finish(pending, QStringLiteral("timed out")); });
    // The record is registered before open, so that open's callbacks and the timer can find it in
    // pending_.
    pending_.emplace(pending, std::move(owned));
    // The time-out covers the whole request, redirects included, because open never restarts it; a
    // value of 0 or below means 30000 ms.
    pending->timer->start(request.timeoutMs > 0 ? request.timeoutMs : 30000);
    open(pending);
}

void HttpClient::open(Pending* pending) {
    const QUrl& url = pending->url;
    const bool secure = url.scheme() == QLatin1String("https");
    if (!url.isValid() || url.host().isEmpty() || (!secure && url.scheme() != QLatin1String("http"))) {
        // Reported from the event loop, like every other outcome.
        QTimer::singleShot(0, this, [this, pending] {
            if (pending_.count(pending)) finish(pending, QStringLiteral("unsupported address"));
        });
        return;
    }
    pending->reader = std::make_unique<HttpResponseReader>();
    auto* socket = secure ? new QSslSocket : new QTcpSocket;
    pending->socket = socket;
    const QByteArray bytes = requestBytes(pending->request, url);
    // The bytes are written once the TCP connection, or for https the TLS handshake, is up.
    const auto sendRequest = [socket, bytes] { socket->write(bytes); };
    if (secure) {
        connect(static_cast<QSslSocket*>(socket), &QSslSocket::encrypted, this, sendRequest);
    } else {
        connect(socket, &QTcpSocket::connected, this, sendRequest);
    }
    connect(socket, &QTcpSocket::readyRead, this, [this, pending] {
        HttpResponseReader& reader = *pending->reader;
        // A complete answer finishes the request even while the connection stays open.
        if (!reader.feed(pending->socket->readAll()))
            finish(pending, QStringLiteral("not an HTTP answer"));
        else if (reader.complete())
            finish(pending, {});
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, pending](QAbstractSocket::SocketError error) {
        // A body framed by the end of the connection ends exactly this way, and closed() marks it
        // complete; any other framing cut short is a failure.
        if (error == QAbstractSocket::RemoteHostClosedError) {
            pending->reader->feed(pending->socket->readAll());
            if (pending->reader->closed()) {
                finish(pending, {});
                return;
            }
            finish(pending, QStringLiteral("connection closed before the answer was complete"));
            return;
        }
        finish(pending, pending->socket->errorString());
    });
    const int port = url.port(secure ? 443 : 80);
    if (secure)
        static_cast<QSslSocket*>(socket)->connectToHostEncrypted(url.host(), port);
    else
        socket->connectToHost(url.host(), port);
}

void HttpClient::finish(Pending* pending, const QString& error) {
    auto it = pending_.find(pending);
    if (it == pending_.end()) return;
    HttpResponseReader* reader = pending->reader.get();
    // An answer counts only when there is no error text and the reader holds a complete answer.
    const bool answered = error.isEmpty() && reader && reader->complete();

    // Only GETs follow redirects, and the Location is resolved against the current URL. After 5
    // redirects, the next 3xx answer is handed to the success handler as it stands.
    if (answered && pending->request.method == HttpRequest::Method::Get && isRedirect(reader->status()) &&
        pending->redirects < kMostRedirects && !reader->header("Location").isEmpty()) {
        pending->url = pending->url.resolved(QUrl::fromEncoded(reader->header("Location")));
        ++pending->redirects;
        // The old socket is dropped before open makes a new socket and a new reader.
        pending->dropSocket();
        open(pending);
        return;
    }

    // The entry leaves the map before anything else, so a re-entrant finish for the same request
    // returns at once.
    std::unique_ptr<Pending> done = std::move(it->second);
    pending_.erase(it);
    done->timer->stop();
    HttpResponse response;
    response.tag = done->request.tag;
    response.url = done->request.url;
    if (answered) {
        response.status = reader->status();
        response.body = reader->body();
    } else {
        response.error = error.isEmpty() ? QStringLiteral("no answer") : error;
    }
    // The handler may destroy this client; nothing touches it afterwards.
    Handler handler = answered ? std::move(done->onSuccess) : std::move(done->onFailure);
    // The socket and timer are released before the handler runs, so nothing of this client is
    // touched after the call.
    done.reset();
    if (handler) handler(response);
}

void HttpClient::cancelAll() {
    // Moving the map out leaves pending_ empty while the Pendings are destroyed, and no handler is
    // called. clear() is needed because a moved-from map has no guaranteed contents.
    auto dropped = std::move(pending_);
    pending_.clear();
}

int HttpClient::pendingCount() const {
    return static_cast<int>(pending_.size());
}

}  // namespace platform
