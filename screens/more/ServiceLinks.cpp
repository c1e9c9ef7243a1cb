#include "screens/more/ServiceLinks.h"

#include "platform/core/UserDefaults.h"
#include "services/state/DefaultsKeys.h"

#include <QUrl>

QString ServiceLinks::websiteAddress(const QString& webAdd) {
    // The configuration reply stores every "&" as "$"; the value stays so,
    // the address opened gets its "&" back.
    const QString address = webAdd.trimmed().replace(QLatin1Char('$'), QLatin1Char('&'));
    const QString scheme = QUrl(address).scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return address;
    return QStringLiteral("http://%1").arg(address);
}

QString ServiceLinks::website() const {
    return websiteAddress(settings_.stringOr(QString::fromLatin1(keys::WebAdd), QString()));
}

bool ServiceLinks::hasCustomerService() const {
    return !settings_.stringOr(QString::fromLatin1(keys::KefuCall), QString()).trimmed().isEmpty();
}

QString ServiceLinks::customerServiceCall() const {
    if (!hasCustomerService()) return {};
    return QStringLiteral("tel:%1").arg(settings_.stringOr(QString::fromLatin1(keys::KefuCall), QString()));
}
