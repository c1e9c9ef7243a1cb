#include "shell/call/BalanceGate.h"

#include "platform/core/UserDefaults.h"
#include "services/state/DefaultsKeys.h"
#include "shell/call/CallPresenter.h"

BalanceGate::BalanceGate(const platform::UserDefaults& settings, CallPresenter& presenter)
    : settings_(settings), presenter_(presenter) {}

bool BalanceGate::passes() const {
    if (settings_.string(keys::Money) == QStringLiteral("0")) {
        presenter_.toast(QStringLiteral("余额不足,请充值后再使用!"));
        return false;
    }
    if (settings_.string(keys::MoneyDate) == QStringLiteral("1")) {
        presenter_.toast(QStringLiteral("余额已过期,请充值后再使用!"));
        return false;
    }
    return true;
}
