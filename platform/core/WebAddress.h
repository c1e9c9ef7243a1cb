#pragma once
#include <QString>
#include <QUrl>

namespace platform {

// Addresses that come from servers or settings are fetched or shown only
// when they are web addresses: http or https with a host.
class WebAddress {
public:
    static bool isWeb(const QString& address, QUrl::ParsingMode mode = QUrl::TolerantMode);
};

}  // namespace platform
