#pragma once
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace services {

// The device's own addresses: the IPv4 address of its wireless interface
// and the public address under which it reaches the internet.
class IPDetector {
public:
    using Completion = std::function<void(const QString& address)>;

    // One entry of the system's interface list.
    struct InterfaceEntry {
        std::string name;
        bool wireless = false;
        bool loopback = false;
        std::optional<unsigned> ipv4;  // network byte order; none for other families
    };
    // The system's list, or nothing when it cannot be read.
    using InterfaceLister = std::function<std::optional<std::vector<InterfaceEntry>>()>;

    static constexpr int kWanTimeoutMs = 8000;

    // The IPv4 address (dotted) of the interface named by the user default
    // "lanInterface", or else of the first wireless interface listed, or else
    // of the first other non-loopback interface with an IPv4 address; of
    // several addresses on it the last listed wins. "error" when there is none.
    static QString getIPAddress();
    static QString addressFrom(const std::optional<std::vector<InterfaceEntry>>& entries,
                               const QString& preferredInterface);

    // getIPAddress on a worker thread; the completion runs on the main thread.
    static void getLANIPAddressWithCompletion(Completion completion);
    // GET "/ip" of the deployment's lookup host ("wanip-host"), 8 s time-out;
    // the reply body as it came, or "0.0.0.0" on any failure. The completion
    // runs on the main thread.
    static void getWANIPAddressWithCompletion(Completion completion);

    // Makes the network snapshot ask the lookup host, when one is configured.
    static void installAsWanLookup();

    // Tests list interfaces of their own; nullptr puts the system's back.
    static void setInterfaceLister(InterfaceLister lister);
    static std::optional<std::vector<InterfaceEntry>> systemInterfaces();
};

}  // namespace services
