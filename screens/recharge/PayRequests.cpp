#include "screens/recharge/PayRequests.h"

#include "platform/core/Bundle.h"
#include "services/state/BusinessRequest.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/GlobalVar.h"
#include "services/state/RequestSigner.h"

using services::BusinessRequest;

QString PayRequests::payInterfaceUrl(const QString& path) {
    const QString host = platform::Bundle::deploy(QString::fromLatin1(keys::deploy::PayHost)).value_or(QString());
    return QStringLiteral("http://%1:%2%3").arg(host).arg(kPayInterfacePort).arg(path);
}

platform::HttpRequest PayRequests::cardRecharge(const QString& type, const QString& pin, const QString& password,
                                                bool withCert, const QString& money) {
    const QString account = BusinessRequest::account();
    const QString softId = BusinessRequest::softId();
    platform::HttpRequest request = BusinessRequest::businessForm(QStringLiteral("pay.php"));
    request.addField(QStringLiteral("account"), account)
        .addField(QStringLiteral("password"), password)
        .addField(QStringLiteral("pin"), pin);
    if (withCert) request.addField(QStringLiteral("cert"), QString());
    request.addField(QStringLiteral("softid"), softId)
        .addField(QStringLiteral("platform"), BusinessRequest::platformName())
        .addField(QStringLiteral("type"), type)
        .addField(QStringLiteral("money"), money)
        .addField(QStringLiteral("md5"), services::RequestSigner::sign({account, softId, password}))
        .addField(QStringLiteral("multiAgent"), BusinessRequest::multiAgent())
        .addField(QStringLiteral("apn"), BusinessRequest::apn())
        .addField(QStringLiteral("version"), BusinessRequest::version());
    return request;
}

platform::HttpRequest PayRequests::dataCardRecharge(const QString& card, const QString& password) {
    const QString mobile = BusinessRequest::mobile();
    platform::HttpRequest request = BusinessRequest::form(payInterfaceUrl(QStringLiteral("/lyb/tel/cardpay.php")));
    request.addField(QStringLiteral("mobile"), mobile)
        .addField(QStringLiteral("card"), card)
        .addField(QStringLiteral("pass"), password)
        .addField(QStringLiteral("md5"), services::RequestSigner::sign({mobile, card, password}));
    return request;
}

platform::HttpRequest PayRequests::exchange(const QString& flowId) {
    const QString mobile = BusinessRequest::mobile();
    const QString softId = BusinessRequest::softId();
    platform::HttpRequest request = BusinessRequest::form(payInterfaceUrl(QStringLiteral("/lyb/tel/pay.php")));
    request.addField(QStringLiteral("mobile"), mobile)
        .addField(QStringLiteral("paytel"), mobile)
        .addField(QStringLiteral("softId"), softId)
        .addField(QStringLiteral("flowID"), flowId)
        .addField(QStringLiteral("md5"), services::RequestSigner::sign({mobile, mobile, flowId, softId}));
    return request;
}

platform::HttpRequest PayRequests::packageList(int carrier) {
    const QString type = QString::number(carrier);
    const QString softId = BusinessRequest::softId();
    platform::HttpRequest request = BusinessRequest::form(payInterfaceUrl(QStringLiteral("/lyb/tel/list.php")));
    request.addField(QStringLiteral("type"), type)
        .addField(QStringLiteral("softId"), softId)
        .addField(QStringLiteral("md5"), services::RequestSigner::sign({type, softId}));
    return request;
}

std::optional<QString> PayRequests::cardType(const QString& kind) {
    if (kind == QStringLiteral("品牌充值卡")) return QStringLiteral("3");
    if (kind == QStringLiteral("移动充值卡")) return QStringLiteral("1");
    if (kind == QStringLiteral("联通充值卡")) return QStringLiteral("2");
    if (kind == QStringLiteral("电信充值卡")) return QStringLiteral("4");
    return std::nullopt;
}

QString PayRequests::carrierName() {
    switch (services::GlobalVar::getTypeByPhoneNumber()) {
    case 2:
        return QStringLiteral("中国联通");
    case 1:
        return QStringLiteral("中国电信");
    default:
        return QStringLiteral("中国移动");
    }
}
