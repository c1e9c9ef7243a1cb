#pragma once
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

class QTcpSocket;
class QTimer;

namespace services {

class ServiceContext;

// What a TCPRequest tells its owner; both operations are optional.
class TCPNetWorkDelegate {
public:
    virtual ~TCPNetWorkDelegate() = default;
    // The answer line, without its line break.
    virtual void returnBackSuccess(const QString& /*reply*/) {}
    // "网络不通或者连接超时" when the service cannot be reached or goes silent.
    virtual void returnBackFail(const QString& /*failure*/) {}
};

// Sends one JSON object as a text line to the deployment's line service
// ("line-host", port 8181) and hands back the one line it answers. The
// answer is read until its line break or the close, however many reads it
// takes. A new request replaces the running one.
class TCPRequest : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kPort = 8181;
    static constexpr int kTimeoutMs = 30000;

    // The context (its deployment's "line-host") outlives the request.
    explicit TCPRequest(const ServiceContext& context, QObject* parent = nullptr);
    ~TCPRequest() override;

    void getTCPInfro(const QVariantMap& values);
    // The bytes getTCPInfro writes: compact JSON and "\n".
    static QByteArray lineFor(const QVariantMap& values);
    bool isRunning() const { return !socket_.isNull(); }

    TCPNetWorkDelegate* mydelegate() const { return mydelegate_; }
    // Not owned; the owner clears it when it goes away.
    void setMydelegate(TCPNetWorkDelegate* delegate) { mydelegate_ = delegate; }

private:
    void readAnswer();
    void finish(bool success);

    const ServiceContext& context_;
    QPointer<QTcpSocket> socket_;
    QTimer* timer_;
    QByteArray buffer_;
    TCPNetWorkDelegate* mydelegate_ = nullptr;
};

}  // namespace services
