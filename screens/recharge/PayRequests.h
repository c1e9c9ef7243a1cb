#pragma once
#include "platform/core/HttpClient.h"

#include <QString>
#include <optional>

namespace services {
class ServiceContext;
}

// The recharge requests shared by the recharge tab's cells and the card
// forms: the card recharge "pay.php" on the business server and the pay
// interface's package list, data-card recharge and data exchange on port
// 8008 of the deployment's "pay-host". The subscriber, the addresses and the
// signing are the context's.
class PayRequests {
public:
    static constexpr int kPayInterfacePort = 8008;

    explicit PayRequests(const services::ServiceContext& context) : context_(context) {}

    // "http://" pay-host ":8008" and the path.
    QString payInterfaceUrl(const QString& path) const;

    // "pay.php": account, password, pin, [cert empty], softid, platform, type,
    // money, md5 (account, soft-id, password), multiAgent, apn, version.
    platform::HttpRequest cardRecharge(const QString& type, const QString& pin, const QString& password, bool withCert,
                                       const QString& money) const;
    // "/lyb/tel/cardpay.php": mobile, card, pass, md5 (mobile, card, pass).
    platform::HttpRequest dataCardRecharge(const QString& card, const QString& password) const;
    // "/lyb/tel/pay.php": mobile, paytel (the same number), softId, flowID,
    // md5 (mobile, paytel, flowID, soft-id).
    platform::HttpRequest exchange(const QString& flowId) const;
    // "/lyb/tel/list.php": type, softId, md5 (type, soft-id).
    platform::HttpRequest packageList(int carrier) const;

    // "pay.php" type of a recharge kind of the layout: "1" mobile, "2"
    // unicom, "3" brand card, "4" telecom; nothing for the data top-up card.
    static std::optional<QString> cardType(const QString& kind);
    // Carrier of the user's own number (0 mobile, 1 telecom, 2 unicom, -1 other).
    int carrier() const;
    // Its name: "中国联通", "中国电信", else "中国移动".
    QString carrierName() const;

private:
    const services::ServiceContext& context_;
};
