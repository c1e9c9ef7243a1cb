#include "platform/ui/HostResolver.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

namespace platform::ui {

QString HostResolver::firstIPv4(const QString& host) {
    if (host.isEmpty()) return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &result) != 0 || !result) {
        return {};
    }
    QString text;
    for (addrinfo* a = result; a; a = a->ai_next) {
        if (a->ai_family != AF_INET) continue;
        char buffer[20] = {0};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, buffer, sizeof buffer)) {
            text = QString::fromLatin1(buffer);
        }
        break;
    }
    freeaddrinfo(result);
    return text;
}

void HostResolver::resolve(const QString& host, QObject* context, std::function<void(const QString&)> done) {
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([host, guard, done = std::move(done)] {
        const QString address = firstIPv4(host);
        // Delivered through the application object, which outlives any context.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done, address] {
                if (guard) done(address);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace platform::ui
