#pragma once
#include "shell/call/CallType.h"

#include <QString>
#include <functional>

namespace platform {
class UserDefaults;
}
class CallPresenter;

// Which way a call goes: with "DirectDial" "1" the user chooses on the
// sheet, and the call is placed under the name for after the sheet;
// otherwise a call-back at once under the name as held.
class CallTypeChoice {
public:
    using Place = std::function<void(const QString& number, const QString& name, CallType type)>;

    CallTypeChoice(const platform::UserDefaults& settings, CallPresenter& presenter);
    void choose(const QString& number, const QString& nameWithoutSheet, const QString& nameAfterSheet,
                Place place) const;

private:
    const platform::UserDefaults& settings_;
    CallPresenter& presenter_;
};
