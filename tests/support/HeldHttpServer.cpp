#include "tests/support/HeldHttpServer.h"

#include <QHostAddress>

namespace test_support {

HeldHttpServer::HeldHttpServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            socket->setParent(&server_);
            held_.append(socket);
        }
    });
}

QString HeldHttpServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort());
}

int HeldHttpServer::heldCount() const {
    int count = 0;
    for (const auto& socket : held_) {
        // Reading nothing: a request counts once its head is in.
        if (socket && socket->peek(1 << 16).contains("\r\n\r\n")) ++count;
    }
    return count;
}

int HeldHttpServer::openCount() const {
    int count = 0;
    for (const auto& socket : held_) {
        if (socket && socket->state() == QAbstractSocket::ConnectedState) ++count;
    }
    return count;
}

void HeldHttpServer::answerAll(const QByteArray& body) {
    for (const auto& socket : held_) {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState) continue;
        socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nConnection: close\r\nContent-Length: " +
            QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->flush();
        socket->disconnectFromHost();
    }
}

}  // namespace test_support
