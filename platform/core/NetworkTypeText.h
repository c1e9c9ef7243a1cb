#pragma once
#include <QNetworkInformation>
#include <QString>

namespace platform {

// The "apn" text for what the platform reports; the generation of a cellular
// link is not known here, so cellular maps to the empty text. Apart from
// DeviceInfo so that its users need no network headers.
QString networkTypeTextFor(QNetworkInformation::Reachability reachability, QNetworkInformation::TransportMedium medium);

}  // namespace platform
