#include "screens/more/AccountLogout.h"

#include "screens/more/MoreScreens.h"
#include "services/state/LoginState.h"

void AccountLogout::logOut() {
    MoreScreens::stopEngineWhenAccountFetched();
    services::LoginState::removeLoginKeys();
    MoreScreens::showBindingScreen();
}
