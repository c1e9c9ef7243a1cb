#include "services/net/IPDetector.h"

#include "platform/core/Bundle.h"
#include "platform/core/HttpClient.h"
#include "platform/core/UserDefaults.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/GlobalVar.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QThreadPool>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <memory>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>

namespace services {
namespace {

std::mutex& listerMutex() {
    static std::mutex m;
    return m;
}
IPDetector::InterfaceLister& lister() {
    static IPDetector::InterfaceLister l;
    return l;
}

void onMainThread(IPDetector::Completion completion, const QString& address) {
    if (!completion) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app, [completion = std::move(completion), address] { completion(address); }, Qt::QueuedConnection);
}

}  // namespace

std::optional<std::vector<IPDetector::InterfaceEntry>> IPDetector::systemInterfaces() {
    ifaddrs* raw = nullptr;
    if (getifaddrs(&raw) != 0) return std::nullopt;
    // Freed whatever happens below.
    std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> list(raw, &freeifaddrs);
    std::vector<InterfaceEntry> entries;
    for (const ifaddrs* it = list.get(); it; it = it->ifa_next) {
        if (!it->ifa_name) continue;
        InterfaceEntry entry;
        entry.name = it->ifa_name;
        entry.loopback = (it->ifa_flags & IFF_LOOPBACK) != 0;
        // The kernel marks wireless devices with a "wireless" folder.
        entry.wireless = QFileInfo::exists(QStringLiteral("/sys/class/net/%1/wireless").arg(it->ifa_name));
        if (it->ifa_addr && it->ifa_addr->sa_family == AF_INET)
            entry.ipv4 = reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr;
        entries.push_back(std::move(entry));
    }
    return entries;
}

QString IPDetector::addressFrom(const std::optional<std::vector<InterfaceEntry>>& entries,
                                const QString& preferredInterface) {
    const QString error = QStringLiteral("error");
    if (!entries) return error;
    std::string name = preferredInterface.toStdString();
    if (name.empty()) {
        for (const InterfaceEntry& e : *entries) {
            if (e.wireless) {
                name = e.name;
                break;
            }
        }
    }
    if (name.empty()) {
        for (const InterfaceEntry& e : *entries) {
            if (!e.loopback && e.ipv4) {
                name = e.name;
                break;
            }
        }
    }
    QString address = error;
    for (const InterfaceEntry& e : *entries) {
        if (e.name != name || !e.ipv4) continue;
        in_addr value{};
        value.s_addr = *e.ipv4;
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &value, text, sizeof text)) address = QString::fromLatin1(text);  // the last one wins
    }
    return address;
}

QString IPDetector::getIPAddress() {
    InterfaceLister list;
    {
        std::lock_guard lock(listerMutex());
        list = lister();
    }
    const QString preferred = platform::UserDefaults::standard().string(keys::LanInterface).value_or(QString());
    return addressFrom(list ? list() : systemInterfaces(), preferred);
}

void IPDetector::getLANIPAddressWithCompletion(Completion completion) {
    QThreadPool::globalInstance()->start(
        [completion = std::move(completion)]() mutable { onMainThread(std::move(completion), getIPAddress()); });
}

void IPDetector::getWANIPAddressWithCompletion(Completion completion) {
    const QString host = platform::Bundle::deploy(keys::deploy::WanIpHost).value_or(QString()).trimmed();
    if (host.isEmpty()) {
        qInfo().noquote() << "Failed to get WAN IP Address!\nno lookup host configured";
        onMainThread(std::move(completion), QStringLiteral("0.0.0.0"));
        return;
    }
    platform::HttpRequest request;
    request.method = platform::HttpRequest::Method::Get;
    request.url = QStringLiteral("http://%1/ip").arg(host);
    request.timeoutMs = kWanTimeoutMs;
    // The client answers on the main thread, whichever thread asks; it goes
    // once it has answered.
    auto* client = new platform::HttpClient;
    auto done = std::make_shared<Completion>(std::move(completion));
    auto finish = [client, done](const QString& address) {
        if (*done) (*done)(address);
        client->deleteLater();
    };
    client->send(
        request,
        [finish](const platform::HttpResponse& response) {
            if (response.status < 200 || response.status >= 300) {
                qInfo().noquote()
                    << QStringLiteral("Failed to get WAN IP Address!\nHTTP status %1").arg(response.status);
                finish(QStringLiteral("0.0.0.0"));
                return;
            }
            finish(QString::fromUtf8(response.body));
        },
        [finish](const platform::HttpResponse& response) {
            qInfo().noquote() << QStringLiteral("Failed to get WAN IP Address!\n%1").arg(response.error);
            finish(QStringLiteral("0.0.0.0"));
        });
}

void IPDetector::installAsWanLookup() {
    if (platform::Bundle::deploy(keys::deploy::WanIpHost).value_or(QString()).trimmed().isEmpty()) {
        GlobalVar::setWanAddressLookup({});
        return;
    }
    GlobalVar::setWanAddressLookup(
        [](GlobalVar::AddressCompletion done) { getWANIPAddressWithCompletion(std::move(done)); });
}

void IPDetector::setInterfaceLister(InterfaceLister list) {
    std::lock_guard lock(listerMutex());
    lister() = std::move(list);
}

}  // namespace services
