#pragma once
#include <QObject>
#include <QString>
#include <functional>

namespace platform::ui {

// Host-name lookup for the first IPv4 address.
class HostResolver {
public:
    // Blocking: the dotted form of the first IPv4 address, or empty.
    static QString firstIPv4(const QString& host);
    // Looks the name up on a background thread and calls back on the main
    // thread, unless the context object is gone by then.
    static void resolve(const QString& host, QObject* context, std::function<void(const QString& address)> done);
};

}  // namespace platform::ui
