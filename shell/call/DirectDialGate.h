#pragma once
#include "shell/call/CallType.h"

namespace platform {
class UserDefaults;
}
class CallPresenter;

// Whether a call of the type may be placed: a direct call not while
// "DirectDial" is "0" (no direct-dial account), with its notice. An absent
// "DirectDial" lets it through; a call-back always passes.
class DirectDialGate {
public:
    DirectDialGate(const platform::UserDefaults& settings, CallPresenter& presenter);
    bool allows(CallType type) const;

private:
    const platform::UserDefaults& settings_;
    CallPresenter& presenter_;
};
