/*
 * Pulls flat key-value pairs out of property-list XML: parse matches each key with a directly
 * following scalar element and decodes XML entities, and readFile loads a whole file into parse,
 * or gives nullopt when the file cannot be opened.
 */
#include "localservice/http/PlistStrings.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace localservice {
namespace {

std::string unescape(const std::string& text) {
    static const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    std::string out = text;
    for (const auto& [from, to] : entities) {
        const std::string f(from);
        for (size_t pos = out.find(f); pos != std::string::npos; pos = out.find(f, pos + 1))
            out.replace(pos, f.size(), to);
    }
    return out;
}

}  // namespace

std::map<std::string, std::string> PlistStrings::parse(const std::string& xml) {
    std::map<std::string, std::string> values;
    static const std::regex pair(
        R"(<key>([^<]*)</key>\s*(?:<(string|integer|real)>([^<]*)</\2>|<(string)/>|<(true|false)/>))");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), pair); it != std::sregex_iterator(); ++it) {
        const auto& m = *it;
        std::string value;
        if (m[2].matched)
            value = unescape(m[3].str());
        else if (m[5].matched)
            value = m[5].str();
        // A repeated key keeps its last value; an empty string element gives "" and a boolean
        // gives "true" or "false".
        values[unescape(m[1].str())] = value;
    }
    return values;
}

std::optional<std::map<std::string, std::string>> PlistStrings::readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str());
}

}  // namespace localservice
