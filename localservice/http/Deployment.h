#pragma once
#include <map>
#include <optional>
#include <string>

namespace localservice {

// The values the local service shares with the application: the deployment
// configuration (signing constants, hosts) and the bundle configuration
// ("soft-id", ...), read from the same property lists in the bundle folder.
struct Deployment {
    std::map<std::string, std::string> deploy;  // deploy.plist
    std::map<std::string, std::string> soft;    // soft.plist

    // Reads BUNDLE/deploy.plist and BUNDLE/soft.plist; missing files leave
    // their maps empty (the error text names them).
    static Deployment load(const std::string& bundleDir, std::string* error = nullptr);

    std::string deployValue(const std::string& key) const;
    std::string softValue(const std::string& key) const;
    // The 3-, 7- and 11-character signing constants.
    std::string signKey3() const { return deployValue("sign-key-3"); }
    std::string signKey7() const { return deployValue("sign-key-7"); }
    std::string signKey11() const { return deployValue("sign-key-11"); }
};

}  // namespace localservice
