#include "screens/more/ServiceLinks.h"

#include "platform/core/UserDefaults.h"
#include "services/state/DefaultsKeys.h"

#include <QUrl>

namespace {
QString stored(const char* key) {
    return platform::UserDefaults::standard().string(QString::fromLatin1(key)).value_or(QString());
}
}  // namespace

QString ServiceLinks::websiteAddress(const QString& webAdd) {
    const QString address = webAdd.trimmed();
    const QString scheme = QUrl(address).scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return address;
    return QStringLiteral("http://%1").arg(address);
}

QString ServiceLinks::website() {
    return websiteAddress(stored(keys::WebAdd));
}

bool ServiceLinks::hasCustomerService() {
    return platform::UserDefaults::standard().contains(QString::fromLatin1(keys::KefuCall));
}

QString ServiceLinks::customerServiceCall() {
    return QStringLiteral("tel:%1").arg(stored(keys::KefuCall));
}
