#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <unordered_map>

class QTcpSocket;

namespace platform {

struct HttpRequest {
    enum class Method { Post, Get };
    Method method = Method::Post;
    QString url;
    QString tag;                            // handed back with the reply
    QList<QPair<QString, QString>> fields;  // form fields, sent in this order
    QByteArray rawBody;                     // used when fields is empty
    // Form bodies default to the form type; a raw body carries none unless set.
    QString contentType;
    QList<QPair<QByteArray, QByteArray>> headers;  // sent after the standard ones
    int timeoutMs = 30000;
    bool persistentConnection = true;  // false sends "Connection: close"

    HttpRequest& addField(const QString& name, const QString& value) {
        fields.append({name, value});
        return *this;
    }
    // The form body: fields percent-encoded as UTF-8 in the order added.
    QByteArray formBody() const;
};

struct HttpResponse {
    QString tag;
    QString url;
    int status = 0;  // HTTP status; 0 when no answer arrived
    QByteArray body;
    QString error;  // transport error text on failure
    QString text() const { return QString::fromUtf8(body); }
};

// Asynchronous HTTP client, one connection per request. Each request goes
// out once: a connection that drops before the answer is a failure, never
// a second sending. Only the header fields a request names are sent (Host,
// Content-Length, Content-Type and Connection: close when asked, and its
// own), none of a browser's. Every answer that carries an HTTP status (4xx and
// 5xx included) goes to the success handler; only transport failures,
// time-outs and aborts go to the failure handler. Handlers run on the main
// thread (a client built on another thread without a parent moves there);
// send() may be called from any thread. Destroying the client (on the main
// thread) aborts its requests without calling anyone.
class HttpClient : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const HttpResponse&)>;

    explicit HttpClient(QObject* parent = nullptr);
    ~HttpClient() override;

    void send(const HttpRequest& request, Handler onSuccess, Handler onFailure);
    // Drops every running request; none of their handlers is called.
    void cancelAll();
    int pendingCount() const;

private:
    struct Pending;
    void start(const HttpRequest& request, Handler onSuccess, Handler onFailure);
    void open(Pending* pending);
    void finish(Pending* pending, const QString& error);
    std::unordered_map<Pending*, std::unique_ptr<Pending>> pending_;
};

}  // namespace platform
