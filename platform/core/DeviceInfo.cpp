#include "platform/core/DeviceInfo.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <mutex>
#include <sys/utsname.h>

namespace platform {
namespace {

std::mutex& overrideMutex() {
    static std::mutex m;
    return m;
}
QString& networkOverride() {
    static QString text;
    return text;
}
QString& machineOverride() {
    static QString text;
    return text;
}

// Loaded once; without an application object or a backend there is none.
QNetworkInformation* networkInformation() {
    static std::once_flag once;
    static bool loaded = false;
    if (!QCoreApplication::instance())
        return nullptr;
    std::call_once(once, [] { loaded = QNetworkInformation::loadDefaultBackend(); });
    return loaded ? QNetworkInformation::instance() : nullptr;
}

}  // namespace

QString DeviceInfo::machineIdentifier() {
    {
        std::lock_guard lock(overrideMutex());
        if (!machineOverride().isEmpty())
            return machineOverride();
    }
    struct utsname names {};
    if (uname(&names) != 0)
        return QSysInfo::currentCpuArchitecture();
    return QString::fromLatin1(names.machine);
}

QString DeviceInfo::systemVersion() {
    return QSysInfo::productVersion();
}

QString DeviceInfo::networkTypeFor(QNetworkInformation::Reachability reachability,
                                   QNetworkInformation::TransportMedium medium) {
    using R = QNetworkInformation::Reachability;
    using M = QNetworkInformation::TransportMedium;
    if (reachability == R::Disconnected)
        return QStringLiteral("无网络");
    if (reachability == R::Unknown)
        return {};
    switch (medium) {
    case M::WiFi:
    case M::Ethernet:
        return QStringLiteral("WIFI");
    default:
        return {};
    }
}

QString DeviceInfo::networkTypeText() {
    {
        std::lock_guard lock(overrideMutex());
        if (!networkOverride().isEmpty())
            return networkOverride();
    }
    QNetworkInformation* info = networkInformation();
    if (!info)
        return {};
    return networkTypeFor(info->reachability(), info->transportMedium());
}

int DeviceInfo::signalStrength() {
    return 0;
}

void DeviceInfo::overrideNetworkType(const QString& text) {
    std::lock_guard lock(overrideMutex());
    networkOverride() = text;
}

void DeviceInfo::overrideMachineIdentifier(const QString& id) {
    std::lock_guard lock(overrideMutex());
    machineOverride() = id;
}

}  // namespace platform
