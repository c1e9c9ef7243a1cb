#pragma once
#include <QDate>
#include <QString>

#include "services/state/SignedRequest.h"
#include <optional>

namespace platform {
class UserDefaults;
}

namespace services {

class ServiceContext;

// The balance reply ("balance.php": "1|amount|expiry") and the settings of
// the configuration reply that say how a balance is shown: as money, as
// minutes at the "rate", or as a monthly plan ("baoyueOrLiuliang",
// "showMin", "rate", "CONTENT"). Shared by the dial pad's header and the
// More tab, which choose their own texts from it.
class BalanceReply {
public:
    // The "balance.php" form: mobile, account, softid, md5 (number and
    // soft-id), multiAgent, apn, version.
    static SignedRequest request(const ServiceContext& context);

    // Nothing unless the text splits at "|" into exactly three fields.
    static std::optional<BalanceReply> parse(const QString& reply);

    // Field 0 is "1" and the amount is not empty.
    bool succeeded() const { return ok_ && !amount_.isEmpty(); }
    QString amount() const { return amount_; }
    QString date() const { return date_; }

    // "baoyueOrLiuliang": absent or empty, "0" metered, "1" monthly, anything else.
    enum class Plan { Unset, Metered, Monthly, Other };
    // Each reading is of the given settings store.
    static Plan plan(const platform::UserDefaults& settings);
    // "showMin" as stored (empty when absent).
    static QString showMin(const platform::UserDefaults& settings);

    // The amount divided by "rate", both read as single-precision numbers
    // the way the phone reads a number at the start of a text; nothing when
    // "rate" is missing or zero or the quotient is not a finite number.
    static std::optional<float> minutesAtRate(const QString& amount, const platform::UserDefaults& settings);
    // The amount as it stands when it already says "分钟", else "%.2f分钟"
    // of minutesAtRate; nothing when there is no rate to divide by.
    static std::optional<QString> minutesText(const QString& amount, const platform::UserDefaults& settings);
    // "CONTENT" when it is a non-empty text, else "包月".
    static QString monthlyPlanText(const platform::UserDefaults& settings);
    // The amount to store and show as money: "-0" reads as "0".
    static QString moneyAmount(const QString& amount);
    // The expiry date "yyyy/MM/dd" has passed when today is later than it;
    // a date that does not parse has passed.
    static bool hasExpired(const QString& date, const QDate& today);
    // The date of an expiry text: "2030/1/1", " 2030/01/01\n" and
    // "2030/01/01 00:00:00" all read as 1 January 2030; invalid when the
    // text is no such date.
    static QDate expiryDate(const QString& date);
    // The number at the start of a text, as the phone's floatValue reads it (0 when none).
    static float floatValue(const QString& text);

private:
    bool ok_ = false;
    QString amount_;
    QString date_;
};

}  // namespace services
