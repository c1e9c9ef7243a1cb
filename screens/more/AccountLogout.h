#pragma once
#include <functional>

namespace platform {
class UserDefaults;
}

// Log-out from the More tab, once the user has confirmed it: the engine
// stops when the main tab screen had fetched a SIP account, the login keys
// go from the settings, and the binding screen becomes the root.
class AccountLogout {
public:
    struct Uses {
        // Stops the engine when the main tab screen fetched a SIP account.
        std::function<void()> stopEngineWhenAccountFetched;
        platform::UserDefaults& settings;
        // Makes the binding screen the window's root.
        std::function<void()> showBindingScreen;
    };

    explicit AccountLogout(Uses uses) : uses_(std::move(uses)) {}

    void logOut() const;

private:
    Uses uses_;
};
