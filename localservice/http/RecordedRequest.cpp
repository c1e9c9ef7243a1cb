/*
 * Lookups over the name-value lists of a recorded request: form fields before query parameters,
 * and headers without regard to case, each returning the first match in list order.
 */
#include "localservice/http/RecordedRequest.h"

#include <algorithm>
#include <cctype>

namespace localservice {
namespace {

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    // Taking unsigned char keeps std::tolower defined for bytes above 127.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::optional<std::string> find(const NameValueList& list, const std::string& name) {
    for (const auto& [n, v] : list)
        if (n == name) return v;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> RecordedRequest::field(const std::string& name) const {
    // A form field present in the body, even with an empty value, hides a query parameter of the
    // same name.
    if (auto v = find(fields, name)) return v;
    return find(query, name);
}

std::string RecordedRequest::fieldOr(const std::string& name, const std::string& fallback) const {
    return field(name).value_or(fallback);
}

std::optional<std::string> RecordedRequest::header(const std::string& name) const {
    for (const auto& [n, v] : headers)
        if (equalsIgnoringCase(n, name)) return v;
    return std::nullopt;
}

std::vector<std::string> RecordedRequest::fieldNames() const {
    std::vector<std::string> names;
    // Duplicate names stay, in arrival order.
    for (const auto& [n, v] : fields) names.push_back(n);
    return names;
}

}  // namespace localservice
