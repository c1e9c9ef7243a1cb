#include "localservice/sip/SipUriMatch.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <optional>

namespace sipservice {

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// An escape stands for its character unless that one is reserved (RFC 3261
// 19.1.4); reserved escapes stay escaped, their hex digits in one case.
std::string unescaped(const std::string& s) {
    static const char kReserved[] = ";/?:@&=+$,";
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const int hi = s[i] == '%' && i + 2 < s.size() ? hexValue(s[i + 1]) : -1;
        const int lo = hi >= 0 ? hexValue(s[i + 2]) : -1;
        if (lo < 0) {
            out += s[i];
            continue;
        }
        const char c = static_cast<char>(hi * 16 + lo);
        if (c != '\0' && std::strchr(kReserved, c) != nullptr) {
            out += '%';
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(s[i + 1])));
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(s[i + 2])));
        } else {
            out += c;
        }
        i += 2;
    }
    return out;
}

using Params = std::map<std::string, std::optional<std::string>>;

// "a=1;b;c=2" (or "a=1&b=2" with sep '&'), names and values without case.
Params splitParams(const std::string& text, char sep) {
    Params out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(sep, start);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(start, end - start);
        if (!item.empty()) {
            const size_t eq = item.find('=');
            const std::string name = lower(unescaped(item.substr(0, eq)));
            std::optional<std::string> value;
            if (eq != std::string::npos) value = lower(unescaped(item.substr(eq + 1)));
            out.emplace(name, value);
        }
        start = end + 1;
    }
    return out;
}

struct SipUri {
    std::string scheme;
    std::optional<std::string> userinfo;
    std::string host;
    std::optional<long> port;
    Params params;
    Params headers;
};

std::optional<SipUri> parse(const std::string& text) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return std::nullopt;
    SipUri uri;
    uri.scheme = lower(text.substr(0, colon));
    if (uri.scheme != "sip" && uri.scheme != "sips") return std::nullopt;
    std::string rest = text.substr(colon + 1);
    // Neither the host part, nor parameters, nor headers may hold an "@".
    const size_t at = rest.rfind('@');
    if (at != std::string::npos) {
        uri.userinfo = unescaped(rest.substr(0, at));
        rest.erase(0, at + 1);
    }
    const size_t question = rest.find('?');
    if (question != std::string::npos) {
        uri.headers = splitParams(rest.substr(question + 1), '&');
        rest.erase(question);
    }
    const size_t semi = rest.find(';');
    if (semi != std::string::npos) {
        uri.params = splitParams(rest.substr(semi + 1), ';');
        rest.erase(semi);
    }
    // The port follows the last colon, outside an IPv6 reference's brackets.
    const size_t portColon = rest.rfind(':');
    const size_t bracket = rest.rfind(']');
    if (portColon != std::string::npos && (bracket == std::string::npos || portColon > bracket)) {
        const std::string port = rest.substr(portColon + 1);
        if (port.empty() || port.size() > 5 ||
            !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
            return std::nullopt;
        uri.port = std::stol(port);
        rest.erase(portColon);
    }
    if (rest.empty()) return std::nullopt;
    uri.host = lower(unescaped(rest));
    return uri;
}

bool paramsMatch(const Params& a, const Params& b) {
    // These change where or how a request goes: one URI having them is enough
    // to tell the two apart.
    static const char* const kMustMatch[] = {"transport", "user", "ttl", "method", "maddr"};
    for (const auto& [name, value] : a) {
        const auto other = b.find(name);
        if (other != b.end() && other->second != value) return false;
    }
    for (const char* name : kMustMatch)
        if (a.count(name) != b.count(name)) return false;
    return true;
}

}  // namespace

bool sipUrisEquivalent(const std::string& a, const std::string& b) {
    const auto x = parse(a);
    const auto y = parse(b);
    // Other schemes, or what cannot be read, are only the same text.
    if (!x || !y) return a == b;
    return x->scheme == y->scheme && x->userinfo == y->userinfo && x->host == y->host && x->port == y->port &&
           paramsMatch(x->params, y->params) && x->headers == y->headers;
}

}  // namespace sipservice
