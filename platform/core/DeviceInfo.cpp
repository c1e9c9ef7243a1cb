/*
 * Supplies device facts to the request builders, with test overrides kept in function-local
 * statics under one mutex. The network type text comes from QNetworkInformation, which the first
 * request loads on the application thread; the change signals keep a mutex-guarded cache current.
 * Callers on other threads read that cache and get empty text until the load has run there.
 */
#include "platform/core/DeviceInfo.h"

#include "platform/core/NetworkTypeText.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <QThread>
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

// The platform's network information lives on the application thread; its
// answer is cached there so request builders on other threads can read it.
struct NetworkState {
    std::mutex mutex;
    bool requested = false;
    bool available = false;
    QString text;
};

NetworkState& networkState() {
    static NetworkState state;
    return state;
}

void refreshNetworkText(QNetworkInformation* info) {
    // The text is computed before taking the lock, so the lock covers only the store.
    const QString text = networkTypeTextFor(info->reachability(), info->transportMedium());
    std::lock_guard lock(networkState().mutex);
    networkState().text = text;
}

// Runs on the application thread.
void loadNetworkInformation() {
    // Without a backend, available stays false and requested stays true, so the text stays empty
    // and loading is never tried again.
    if (!QNetworkInformation::loadDefaultBackend()) return;
    QNetworkInformation* info = QNetworkInformation::instance();
    // With info as the context object, the refreshes run on info's thread.
    QObject::connect(info, &QNetworkInformation::reachabilityChanged, info, [info] { refreshNetworkText(info); });
    QObject::connect(info, &QNetworkInformation::transportMediumChanged, info, [info] { refreshNetworkText(info); });
    refreshNetworkText(info);
    std::lock_guard lock(networkState().mutex);
    networkState().available = true;
}

// The cached text; the first call starts loading (at once on the
// application thread, queued there from any other).
QString cachedNetworkText() {
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object, requested is left unset, so a later call made once an
    // application exists still starts loading.
    if (!app) return {};
    bool load = false;
    {
        std::lock_guard lock(networkState().mutex);
        // Reading and setting requested under one lock lets only a single caller start the load,
        // even when threads race.
        load = !networkState().requested;
        networkState().requested = true;
    }
    if (load) {
        // When the load is queued, this first call returns empty text, because available is still
        // false.
        if (QThread::currentThread() == app->thread())
            loadNetworkInformation();
        else
            QMetaObject::invokeMethod(app, &loadNetworkInformation, Qt::QueuedConnection);
    }
    std::lock_guard lock(networkState().mutex);
    return networkState().available ? networkState().text : QString();
}

}  // namespace

QString DeviceInfo::machineIdentifier() {
    {
        std::lock_guard lock(overrideMutex());
        // An empty override counts as no override.
        if (!machineOverride().isEmpty()) return machineOverride();
    }
    struct utsname names {};
    // If uname fails, Qt's CPU architecture name stands in.
    if (uname(&names) != 0) return QSysInfo::currentCpuArchitecture();
    return QString::fromLatin1(names.machine);
}

QString DeviceInfo::systemVersion() {
    return QSysInfo::productVersion();
}

QString DeviceInfo::networkTypeText() {
    {
        std::lock_guard lock(overrideMutex());
        if (!networkOverride().isEmpty()) return networkOverride();
    }
    return cachedNetworkText();
}

std::optional<int> DeviceInfo::signalStrength() {
    return std::nullopt;  // no radio here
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
