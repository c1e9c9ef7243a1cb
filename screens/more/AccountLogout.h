#pragma once

// Log-out from the More tab, once the user has confirmed it: the engine
// stops when the main tab screen had fetched a SIP account, the login keys
// go from the stored settings, and the binding screen becomes the root.
class AccountLogout {
public:
    static void logOut();
};
