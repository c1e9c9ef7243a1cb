#pragma once
#include <map>
#include <optional>
#include <string>

namespace localservice {

// The flat text values of a property-list dictionary ("key" followed by
// "string" or "integer"), enough for soft.plist and deploy.plist. Nested
// containers are skipped.
class PlistStrings {
public:
    static std::optional<std::map<std::string, std::string>> readFile(const std::string& path);
    static std::map<std::string, std::string> parse(const std::string& xml);
};

}  // namespace localservice
