#include "screens/more/AccountLogout.h"

#include "services/state/LoginState.h"

void AccountLogout::logOut() const {
    if (uses_.stopEngineWhenAccountFetched) uses_.stopEngineWhenAccountFetched();
    services::LoginState::removeLoginKeys(uses_.settings);
    if (uses_.showBindingScreen) uses_.showBindingScreen();
}
