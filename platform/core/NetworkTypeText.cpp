/*
 * Maps QNetworkInformation's reachability and transport medium to the "apn" text: "无网络" when
 * disconnected, empty when reachability is unknown, "WIFI" for Wi-Fi or Ethernet, and empty for
 * any other medium.
 */
#include "platform/core/NetworkTypeText.h"

namespace platform {

QString networkTypeTextFor(QNetworkInformation::Reachability reachability,
                           QNetworkInformation::TransportMedium medium) {
    using R = QNetworkInformation::Reachability;
    using M = QNetworkInformation::TransportMedium;
    if (reachability == R::Disconnected) return QStringLiteral("无网络");
    if (reachability == R::Unknown) return {};
    switch (medium) {
    case M::WiFi:
    case M::Ethernet:
        return QStringLiteral("WIFI");
    default:
        return {};
    }
}

}  // namespace platform
