#pragma once

namespace platform {
class UserDefaults;
}

namespace services {

// The login keys of the user-defaults store as log-out sees them.
class LoginState {
public:
    // Removes the log-out keys in their fixed order, then synchronizes.
    // Certificate, direct-dial, balance and configuration keys stay.
    static void removeLoginKeys();
    static void removeLoginKeys(platform::UserDefaults& settings);
    // A bound account: "LOGIN_USER_NUMBER" holds a value.
    static bool hasBoundAccount();
    static bool hasBoundAccount(const platform::UserDefaults& settings);
};

}  // namespace services
