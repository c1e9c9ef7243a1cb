#include "services/state/LoginState.h"

#include "platform/core/UserDefaults.h"
#include "services/state/DefaultsKeys.h"

namespace services {

void LoginState::removeLoginKeys() {
    removeLoginKeys(platform::UserDefaults::standard());
}

void LoginState::removeLoginKeys(platform::UserDefaults& defaults) {
    for (const char* key : keys::LogoutRemovals) defaults.remove(key);
    defaults.synchronize();
}

bool LoginState::hasBoundAccount() {
    return hasBoundAccount(platform::UserDefaults::standard());
}

bool LoginState::hasBoundAccount(const platform::UserDefaults& settings) {
    return settings.contains(keys::LoginUserNumber);
}

}  // namespace services
