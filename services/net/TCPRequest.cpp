#include "services/net/TCPRequest.h"

#include "services/state/DefaultsKeys.h"
#include "services/state/ServiceContext.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>

namespace services {

TCPRequest::TCPRequest(const ServiceContext& context, QObject* parent)
    : QObject(parent), context_(context), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] { finish(false); });
}

TCPRequest::~TCPRequest() {
    if (socket_) socket_->abort();
}

QByteArray TCPRequest::lineFor(const QVariantMap& values) {
    return QJsonDocument(QJsonObject::fromVariantMap(values)).toJson(QJsonDocument::Compact) + '\n';
}

void TCPRequest::getTCPInfro(const QVariantMap& values) {
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
    }
    buffer_.clear();
    socket_ = new QTcpSocket(this);
    connect(socket_, &QTcpSocket::connected, this, [] { qDebug() << "did connect to host"; });
    connect(socket_, &QTcpSocket::readyRead, this, [this] { readAnswer(); });
    // A refused connection, a reset or the peer's close: whatever was read is the answer.
    connect(socket_, &QTcpSocket::disconnected, this, [this] { finish(!buffer_.isEmpty()); });
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError) return;  // disconnected() follows
        qInfo() << "line service:" << error;
        finish(false);
    });
    const QByteArray line = lineFor(values);
    qDebug().noquote() << "the json string:" + QString::fromUtf8(line);
    timer_->start(kTimeoutMs);
    socket_->connectToHost(context_.deploy(QString::fromLatin1(keys::deploy::LineHost)).value_or(QString()), kPort);
    socket_->write(line);  // queued until connected
}

void TCPRequest::readAnswer() {
    qDebug() << "did read data";
    buffer_ += socket_->readAll();
    if (buffer_.contains('\n')) finish(true);
}

void TCPRequest::finish(bool success) {
    if (!socket_) return;
    timer_->stop();
    QTcpSocket* socket = socket_;
    socket_ = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (!success) {
        if (mydelegate_) mydelegate_->returnBackFail(QStringLiteral("网络不通或者连接超时"));
        return;
    }
    const qsizetype end = buffer_.indexOf('\n');
    const QString reply = QString::fromUtf8(end >= 0 ? buffer_.left(end) : buffer_);
    qDebug().noquote() << "message is: " + reply;
    if (mydelegate_) mydelegate_->returnBackSuccess(reply);
}

}  // namespace services
