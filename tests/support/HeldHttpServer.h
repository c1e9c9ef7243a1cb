#pragma once
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace test_support {

// An HTTP server on loopback that takes requests and holds them unanswered
// until the test says so: for what happens when the asker is gone by the
// time the answer comes.
class HeldHttpServer {
public:
    HeldHttpServer();

    QString baseUrl() const;
    // Requests whose head has arrived so far.
    int heldCount() const;
    // Connections still open at both ends.
    int openCount() const;
    // Answers every held request with status 200 and the body, then closes it.
    void answerAll(const QByteArray& body);

private:
    QTcpServer server_;
    QList<QPointer<QTcpSocket>> held_;
};

}  // namespace test_support

using test_support::HeldHttpServer;
