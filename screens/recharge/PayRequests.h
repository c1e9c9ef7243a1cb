#pragma once
#include "platform/core/HttpClient.h"

#include <QString>
#include <optional>

// The recharge requests shared by the recharge tab's cells and the card
// forms: the card recharge "pay.php" on the business server and the pay
// interface's package list, data-card recharge and data exchange on port
// 8008 of the deployment's "pay-host".
class PayRequests {
public:
    static constexpr int kPayInterfacePort = 8008;

    // "http://" pay-host ":8008" and the path.
    static QString payInterfaceUrl(const QString& path);

    // "pay.php": account, password, pin, [cert empty], softid, platform, type,
    // money, md5 (account, soft-id, password), multiAgent, apn, version.
    static platform::HttpRequest cardRecharge(const QString& type, const QString& pin, const QString& password,
                                              bool withCert, const QString& money);
    // "/lyb/tel/cardpay.php": mobile, card, pass, md5 (mobile, card, pass).
    static platform::HttpRequest dataCardRecharge(const QString& card, const QString& password);
    // "/lyb/tel/pay.php": mobile, paytel (the same number), softId, flowID,
    // md5 (mobile, paytel, flowID, soft-id).
    static platform::HttpRequest exchange(const QString& flowId);
    // "/lyb/tel/list.php": type, softId, md5 (type, soft-id).
    static platform::HttpRequest packageList(int carrier);

    // "pay.php" type of a recharge kind of the layout: "1" mobile, "2"
    // unicom, "3" brand card, "4" telecom; nothing for the data top-up card.
    static std::optional<QString> cardType(const QString& kind);
    // Carrier of the user's own number: "中国联通", "中国电信", else "中国移动".
    static QString carrierName();
};
