#pragma once

namespace platform {
class UserDefaults;
}
class CallPresenter;

// Whether the balance lets a call be placed: not when "money" is the text
// "0" or "moneyDate" is "1" (the first wins), each with its notice.
class BalanceGate {
public:
    BalanceGate(const platform::UserDefaults& settings, CallPresenter& presenter);
    bool passes() const;

private:
    const platform::UserDefaults& settings_;
    CallPresenter& presenter_;
};
