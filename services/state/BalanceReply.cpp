/*
 * Builds the balance request from the service context and parses its "|" reply into a success
 * flag, an amount and an expiry text. The other static helpers turn that amount and date into what
 * the screens show: a plan kind, minutes at the stored rate, money text, a plan text and whether
 * the expiry has passed. Each helper that takes a settings store reads it again at every call, so
 * a newer configuration reply applies at once. Nothing in the file holds state between calls.
 */
#include "services/state/BalanceReply.h"

#include "platform/core/UserDefaults.h"
#include "services/state/BusinessRequest.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/ServiceContext.h"

#include <QRegularExpression>
#include <cmath>
#include <cstdlib>

namespace services {

namespace {
// An absent key and an empty value both come back as an empty string, so callers cannot tell them
// apart; plan() treats both as Unset.
QString stored(const platform::UserDefaults& settings, const char* key) {
    return settings.stringOr(QString::fromLatin1(key), QString());
}

// mobile, account, softid, md5 (number and soft-id), multiAgent, apn, version.
SignedRequest filledBalanceForm(SignedRequest form, const QString& mobile, const QString& account,
                                const QString& softId) {
    // The signature is built from the mobile number and then the soft id, in that order, after the
    // three plain fields.
    form.field(QStringLiteral("mobile"), mobile)
        .field(QStringLiteral("account"), account)
        .field(QStringLiteral("softid"), softId)
        .signature({mobile, softId})
        .multiAgent()
        .apn()
        .version();
    // The form is taken by value, so the caller's builder is filled as a copy and returned.
    return form;
}

}  // namespace

SignedRequest BalanceReply::request(const ServiceContext& context) {
    return filledBalanceForm(SignedRequest::business(context, QStringLiteral("balance.php")), context.mobile(),
                             context.account(), context.softId());
}

std::optional<BalanceReply> BalanceReply::parse(const QString& reply) {
    const QStringList fields = BusinessRequest::splitReply(reply);
    // An empty reply splits into a single empty field and is refused. "1|" gives two fields and is
    // refused too, while "1|5.00|2030/1/1" gives three and is accepted.
    if (reply.isEmpty() || fields.size() != 3) return std::nullopt;
    BalanceReply parsed;
    // Only the exact text "1" counts as success; "0", " 1" or "01" all leave ok_ false.
    parsed.ok_ = fields.at(0) == QLatin1String("1");
    parsed.amount_ = fields.at(1);
    parsed.date_ = fields.at(2);
    return parsed;
}

// For example "2" or "yes" gives Other, and an absent key gives Unset.
BalanceReply::Plan BalanceReply::plan(const platform::UserDefaults& settings) {
    const QString value = stored(settings, keys::BaoyueOrLiuliang);
    if (value.isEmpty()) return Plan::Unset;
    if (value == QLatin1String("0")) return Plan::Metered;
    if (value == QLatin1String("1")) return Plan::Monthly;
    return Plan::Other;
}

QString BalanceReply::showMin(const platform::UserDefaults& settings) {
    return stored(settings, keys::ShowMin);
}

// Text with no leading number reads as 0: "12.5abc" gives 12.5 and "abc" gives 0. strtof follows
// the C locale's decimal point.
float BalanceReply::floatValue(const QString& text) {
    const QByteArray bytes = text.trimmed().toUtf8();
    // strtof stops at the first character that cannot continue the number.
    return std::strtof(bytes.constData(), nullptr);
}

std::optional<float> BalanceReply::minutesAtRate(const QString& amount, const platform::UserDefaults& settings) {
    const float rate = floatValue(stored(settings, keys::Rate));
    // A missing rate reads as "" and then as 0, so it lands here. strtof also accepts "inf" and
    // "nan", which the finiteness test rejects.
    if (rate == 0.0f || !std::isfinite(rate)) return std::nullopt;
    // For example, amount "10" at rate "0.15" gives about 66.667.
    const float minutes = floatValue(amount) / rate;
    // The quotient can still be infinite or NaN when the amount itself reads as "inf" or "nan", or
    // when the division overflows a float.
    if (!std::isfinite(minutes)) return std::nullopt;
    return minutes;
}

std::optional<QString> BalanceReply::minutesText(const QString& amount, const platform::UserDefaults& settings) {
    // An amount that already carries the unit is returned as it stands, even when no rate is
    // stored.
    if (amount.contains(QStringLiteral("分钟"))) return amount;
    const auto minutes = minutesAtRate(amount, settings);
    if (!minutes) return std::nullopt;
    // The 66.667 from the example above becomes "66.67分钟".
    return QString::asprintf("%.2f", double(*minutes)) + QStringLiteral("分钟");
}

QString BalanceReply::monthlyPlanText(const platform::UserDefaults& settings) {
    const QString content = stored(settings, keys::Content);
    // An empty CONTENT, stored or absent, falls back to the fixed plan text.
    return content.isEmpty() ? QStringLiteral("包月") : content;
}

QString BalanceReply::moneyAmount(const QString& amount) {
    // Only the exact text "-0" is changed; "-0.00" or " -0" pass through unchanged.
    return amount == QLatin1String("-0") ? QStringLiteral("0") : amount;
}

QDate BalanceReply::expiryDate(const QString& date) {
    // As the phone's formatter reads "yyyy/MM/dd": month and day of one or two
    // digits, blanks around the text, and a time of day after the date, which
    // does not count.
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})/(\\d{1,2})/(\\d{1,2})(?:\\s+\\d{1,2}:\\d{1,2}(?::\\d{1,2})?)?$"));
    // For example, "2030/1/1 8:05" matches and reads as 1 January 2030, while "2030-01-01" does
    // not match and gives an invalid date.
    const QRegularExpressionMatch match = form.match(date.trimmed());
    if (!match.hasMatch()) return {};
    // The pattern checks digit counts only, so "2030/13/40" matches, but QDate rejects it and
    // returns an invalid date.
    return QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
}

bool BalanceReply::hasExpired(const QString& date, const QDate& today) {
    const QDate expiry = expiryDate(date);
    // An expiry that is missing or does not parse counts as passed, so such a balance shows as
    // expired.
    if (!expiry.isValid()) return true;
    // The comparison is strict, so on the expiry day itself the balance has not yet expired.
    return today > expiry;
}

}  // namespace services
