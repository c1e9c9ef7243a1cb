#pragma once
#include <QString>

namespace platform {
class UserDefaults;
}

// The balance as the More tab shows it, from the amount and expiry date of
// the balance reply and the plan settings of the given store.
class BalanceText {
public:
    static QString text(const QString& amount, const QString& date, const platform::UserDefaults& settings);
};
