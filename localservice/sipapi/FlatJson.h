#pragma once
#include <map>
#include <optional>
#include <string>

namespace localservice {

// One JSON object whose members are texts, numbers, booleans or null, as the
// direct-dial exchange uses; nested values are refused. Numbers and literals
// are kept as their source text.
class FlatJson {
public:
    static std::optional<std::map<std::string, std::string>> parseObject(const std::string& text);
    // A JSON text literal with the needed escapes.
    static std::string quote(const std::string& text);
};

}  // namespace localservice
