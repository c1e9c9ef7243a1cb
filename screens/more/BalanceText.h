#pragma once
#include <QString>

// The balance as the More tab shows it, from the amount and expiry date of
// the balance reply and the stored plan settings.
class BalanceText {
public:
    static QString text(const QString& amount, const QString& date);
};
