/*
 * True only for a valid URL with a host whose scheme, in any case, is http or https.
 */
#include "platform/core/WebAddress.h"

namespace platform {

bool WebAddress::isWeb(const QString& address, QUrl::ParsingMode mode) {
    const QUrl url(address, mode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

}  // namespace platform
