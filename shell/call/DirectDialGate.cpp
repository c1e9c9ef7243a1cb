#include "shell/call/DirectDialGate.h"

#include "platform/core/UserDefaults.h"
#include "services/state/DefaultsKeys.h"
#include "shell/call/CallPresenter.h"

DirectDialGate::DirectDialGate(const platform::UserDefaults& settings, CallPresenter& presenter)
    : settings_(settings), presenter_(presenter) {}

bool DirectDialGate::allows(CallType type) const {
    if (type == CallType::Direct && settings_.string(keys::DirectDial) == QStringLiteral("0")) {
        presenter_.toast(QStringLiteral("直拨未注册"));
        return false;
    }
    return true;
}
