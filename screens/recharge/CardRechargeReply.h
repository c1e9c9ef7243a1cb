#pragma once
#include <QString>

#include <optional>

// What a card form shows and keeps of a "pay.php" reply: field 0 "1" is a
// success ("充值成功", and the certificate number in field 6 when there is
// one), otherwise field 1, when present, is the server's own words.
struct CardRechargeReply {
    std::optional<QString> toast;
    std::optional<QString> certNumber;

    static constexpr int kCertField = 6;
    static CardRechargeReply read(const QString& reply);
};
