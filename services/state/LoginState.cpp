#include "services/state/LoginState.h"

#include "platform/core/UserDefaults.h"
#include "services/state/DefaultsKeys.h"

namespace services {

void LoginState::removeLoginKeys() {
    auto& defaults = platform::UserDefaults::standard();
    for (const char* key : keys::LogoutRemovals) defaults.remove(key);
    defaults.synchronize();
}

bool LoginState::hasBoundAccount() {
    return platform::UserDefaults::standard().contains(keys::LoginUserNumber);
}

}  // namespace services
