#include "screens/more/BalanceText.h"

#include "services/state/BalanceReply.h"

using services::BalanceReply;

QString BalanceText::text(const QString& amount, const QString& date, const platform::UserDefaults& settings) {
    const QString balance = QStringLiteral("可用余额:%1元\n\n 有效期:%2").arg(amount, date);
    switch (BalanceReply::plan(settings)) {
    case BalanceReply::Plan::Unset:
        return balance;
    case BalanceReply::Plan::Other:
        return {};
    case BalanceReply::Plan::Monthly:
        return QStringLiteral("%1 \n\n 有效期:%2").arg(BalanceReply::monthlyPlanText(settings), date);
    case BalanceReply::Plan::Metered:
        break;
    }
    if (BalanceReply::showMin(settings) == QLatin1String("0")) return balance;
    if (amount.contains(QStringLiteral("分钟"))) return QStringLiteral("可用分钟:%1\n\n 有效期:%2").arg(amount, date);
    // Without a usable rate there are no minutes: the amount is shown as a
    // balance rather than "inf" or "nan".
    const auto minutes = BalanceReply::minutesText(amount, settings);
    if (!minutes) return balance;
    return QStringLiteral("可用分钟:%1 \n\n 有效期:%2").arg(*minutes, date);
}
