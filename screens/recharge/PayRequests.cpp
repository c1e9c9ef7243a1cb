/*
 * Builds the signed HTTP requests of the recharge flows. cardRecharge goes through
 * SignedRequest::business to "pay.php". The other three requests go through SignedRequest::to, to
 * a URL that payInterfaceUrl joins from the deployment's pay host, a fixed port and a path. Every
 * request reads the subscriber values it needs (account, mobile, soft id) from the context when it
 * is built. The static cardType maps a recharge kind's title to its type code, and carrier and
 * carrierName classify the user's own mobile number.
 */
#include "screens/recharge/PayRequests.h"

#include "services/state/BusinessRequest.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/GlobalVar.h"
#include "services/state/ServiceContext.h"
#include "services/state/SignedRequest.h"

using services::SignedRequest;

QString PayRequests::payInterfaceUrl(const QString& path) const {
    const QString host = context_.deploy(QString::fromLatin1(keys::deploy::PayHost)).value_or(QString());
    return QStringLiteral("http://%1:%2%3").arg(host).arg(kPayInterfacePort).arg(path);
}

platform::HttpRequest PayRequests::cardRecharge(const QString& type, const QString& pin, const QString& password,
                                                bool withCert, const QString& money) const {
    // The account and soft id are read once, so the form fields and the signature list carry the
    // same values.
    const QString account = context_.account();
    const QString softId = context_.softId();
    auto form = SignedRequest::business(context_, QStringLiteral("pay.php"));
    form.field(QStringLiteral("account"), account)
        .field(QStringLiteral("password"), password)
        .field(QStringLiteral("pin"), pin);
    // The "cert" field is sent empty, and only when withCert is set. It is not passed to
    // signature.
    if (withCert) form.field(QStringLiteral("cert"), QString());
    // Only the account, soft id and password go to signature, in that order. The pin, type and
    // money are sent but are not passed to it.
    form.field(QStringLiteral("softid"), softId)
        .field(QStringLiteral("platform"), services::BusinessRequest::platformName())
        .field(QStringLiteral("type"), type)
        .field(QStringLiteral("money"), money)
        .signature({account, softId, password})
        .multiAgent()
        .apn()
        .version();
    return form.request();
}

platform::HttpRequest PayRequests::dataCardRecharge(const QString& card, const QString& password) const {
    // The mobile is read once, so the field and the first signed value agree.
    const QString mobile = context_.mobile();
    return SignedRequest::to(context_, payInterfaceUrl(QStringLiteral("/lyb/tel/cardpay.php")))
        .field(QStringLiteral("mobile"), mobile)
        .field(QStringLiteral("card"), card)
        .field(QStringLiteral("pass"), password)
        .signature({mobile, card, password})
        .request();
}

platform::HttpRequest PayRequests::exchange(const QString& flowId) const {
    const QString mobile = context_.mobile();
    const QString softId = context_.softId();
    // "paytel" repeats the user's own number, which is why the mobile appears twice in the
    // signature list, ahead of the flow id and soft id.
    return SignedRequest::to(context_, payInterfaceUrl(QStringLiteral("/lyb/tel/pay.php")))
        .field(QStringLiteral("mobile"), mobile)
        .field(QStringLiteral("paytel"), mobile)
        .field(QStringLiteral("softId"), softId)
        .field(QStringLiteral("flowID"), flowId)
        .signature({mobile, mobile, flowId, softId})
        .request();
}

platform::HttpRequest PayRequests::packageList(int carrier) const {
    // The carrier becomes decimal text that serves both as the "type" field and as the first
    // signed value; carrier 2 sends "2".
    const QString type = QString::number(carrier);
    const QString softId = context_.softId();
    return SignedRequest::to(context_, payInterfaceUrl(QStringLiteral("/lyb/tel/list.php")))
        .field(QStringLiteral("type"), type)
        .field(QStringLiteral("softId"), softId)
        .signature({type, softId})
        .request();
}

// Only these four exact titles map to a code. Any other text, including a title built from the
// soft name, gives nothing.
std::optional<QString> PayRequests::cardType(const QString& kind) {
    if (kind == QStringLiteral("品牌充值卡")) return QStringLiteral("3");
    if (kind == QStringLiteral("移动充值卡")) return QStringLiteral("1");
    if (kind == QStringLiteral("联通充值卡")) return QStringLiteral("2");
    if (kind == QStringLiteral("电信充值卡")) return QStringLiteral("4");
    return std::nullopt;
}

int PayRequests::carrier() const {
    // The classification of the context's mobile number is left to GlobalVar.
    return services::GlobalVar::typeByPhoneNumber(context_.mobile());
}

QString PayRequests::carrierName() const {
    switch (carrier()) {
    case 2:
        return QStringLiteral("中国联通");
    case 1:
        return QStringLiteral("中国电信");
    // Both 0 and any code other than 1 or 2 fall here, so an unrecognised number is named "中国移动".
    default:
        return QStringLiteral("中国移动");
    }
}
