#pragma once
#include <QString>
#include <optional>

namespace platform {

// What the request builders need to know about the device and its network.
class DeviceInfo {
public:
    // Hardware machine identifier (uname machine here, e.g. "x86_64").
    static QString machineIdentifier();
    static QString systemVersion();
    // Network type text for the field "apn": "无网络", "2G", "3G", "4G",
    // "WIFI" or empty when unknown. Ethernet counts as "WIFI".
    static QString networkTypeText();
    // Radio signal strength; none where the platform cannot tell.
    static std::optional<int> signalStrength();

    // Tests pin the values above; an empty text clears the override.
    static void overrideNetworkType(const QString& text);
    static void overrideMachineIdentifier(const QString& id);
};

}  // namespace platform
