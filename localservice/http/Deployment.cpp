#include "localservice/http/Deployment.h"

#include "localservice/http/PlistStrings.h"

namespace localservice {

Deployment Deployment::load(const std::string& bundleDir, std::string* error) {
    Deployment d;
    std::string missing;
    if (auto values = PlistStrings::readFile(bundleDir + "/deploy.plist"))
        d.deploy = std::move(*values);
    else
        missing += " deploy.plist";
    if (auto values = PlistStrings::readFile(bundleDir + "/soft.plist"))
        d.soft = std::move(*values);
    else
        missing += " soft.plist";
    if (error) *error = missing.empty() ? std::string() : "missing in " + bundleDir + ":" + missing;
    return d;
}

std::string Deployment::deployValue(const std::string& key) const {
    auto it = deploy.find(key);
    return it == deploy.end() ? std::string() : it->second;
}

std::string Deployment::softValue(const std::string& key) const {
    auto it = soft.find(key);
    return it == soft.end() ? std::string() : it->second;
}

}  // namespace localservice
