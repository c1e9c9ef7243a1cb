#include "engine/sip/sip_header_value_check.h"

#include <cstdlib>
#include <cstring>

#include "engine/sip/sip_header_section.h"

namespace {

// Long and compact names of the headers the engine checks itself.
struct HeaderName {
    const char* long_form;
    const char* compact_form;
};
constexpr HeaderName kVia{"Via", "v"};
constexpr HeaderName kFrom{"From", "f"};
constexpr HeaderName kTo{"To", "t"};
constexpr HeaderName kCallId{"Call-ID", "i"};
constexpr HeaderName kCseq{"CSeq", nullptr};
constexpr HeaderName kContact{"Contact", "m"};
constexpr HeaderName kContentLength{"Content-Length", "l"};
constexpr HeaderName kContentType{"Content-Type", "c"};
constexpr HeaderName kMaxForwards{"Max-Forwards", nullptr};
constexpr HeaderName kKnown[] = {
    kVia,
    kFrom,
    kTo,
    kCallId,
    kCseq,
    kContact,
    kContentLength,
    kContentType,
    {"Content-Encoding", "e"},
    kMaxForwards,
    {"Expires", nullptr},
    {"Min-Expires", nullptr},
    {"Route", nullptr},
    {"Record-Route", nullptr},
    {"Reply-To", nullptr},
    {"Subject", "s"},
    {"Supported", "k"},
};
// Headers a message carries once at most.
constexpr HeaderName kSingle[] = {kFrom, kTo, kCallId, kCseq, kContentLength, kContentType, kMaxForwards};
// Headers of the name-addr form, whose angle brackets must pair.
constexpr HeaderName kNameAddr[] = {
    kFrom, kTo, kContact, {"Route", nullptr}, {"Record-Route", nullptr}, {"Reply-To", nullptr}};
// Headers whose grammar quotes strings, so that a quote must be closed. In
// other headers (free text) a lone quote is a plain character.
constexpr HeaderName kQuoting[] = {kVia,
                                   kFrom,
                                   kTo,
                                   kContact,
                                   kContentType,
                                   {"Route", nullptr},
                                   {"Record-Route", nullptr},
                                   {"Reply-To", nullptr},
                                   {"Authorization", nullptr},
                                   {"Proxy-Authorization", nullptr},
                                   {"WWW-Authenticate", nullptr},
                                   {"Proxy-Authenticate", nullptr}};
// Headers whose value is a bare number.
constexpr HeaderName kNumeric[] = {kContentLength, kMaxForwards, {"Expires", nullptr}, {"Min-Expires", nullptr}};

bool is(const std::string& name, const HeaderName& h) {
    return sip_header_is(name, h.long_form, h.compact_form);
}

template <size_t N>
bool is_one_of(const std::string& name, const HeaderName (&list)[N]) {
    for (const auto& h : list)
        if (is(name, h)) return true;
    return false;
}

// The name a fault is told with: the long form of a known header.
std::string spelled(const std::string& name) {
    for (const auto& h : kKnown)
        if (is(name, h)) return h.long_form;
    return name;
}

bool control(unsigned char c) {
    return (c < 0x20 && c != '\t') || c == 0x7f;
}

bool digits(const std::string& s, size_t max_len) {
    if (s.empty() || s.size() > max_len) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Checks a value's characters, quoted strings and angle brackets, and gives
// the text libosip2 gets: a NUL escaped in a quoted string (legal, RFC 3261
// quoted-pair) is taken out, since libosip2's strings end at a NUL.
std::string scan_value(const std::string& name, const std::string& value, std::string* clean) {
    // A Call-ID is a word, in which quotes, backslashes and brackets are
    // plain characters.
    const bool structured = !is(name, kCallId);
    const bool name_addr = is_one_of(name, kNameAddr);
    clean->clear();
    bool quoted = false;
    int angles = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (structured && quoted && c == '\\' && i + 1 < value.size()) {
            if (value[i + 1] != '\0') *clean += value.substr(i, 2);
            ++i;
            continue;
        }
        if (control(c)) return "Control Character in " + spelled(name);
        *clean += static_cast<char>(c);
        if (!structured) continue;
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && name_addr && c == '<')
            ++angles;
        else if (!quoted && name_addr && c == '>' && --angles < 0)
            break;
    }
    if (quoted && is_one_of(name, kQuoting)) return "Unbalanced Quotes in " + spelled(name);
    if (angles != 0) return "Unbalanced Angle Brackets in " + spelled(name);
    return {};
}

// An unquoted display name is a run of tokens (RFC 3261 25.1), and the URI
// inside angle brackets holds no blanks; an addr-spec without brackets holds
// no '?' (RFC 3261 20.10: such a URI must be enclosed).
bool name_addr_ok(const std::string& value) {
    const size_t lt = value.find('<');
    if (lt == std::string::npos) return !sip_uri_has_headers(value);
    if (value[0] != '"') {
        for (size_t i = 0; i < lt; ++i)
            if (!sip_is_token_char(value[i]) && value[i] != ' ' && value[i] != '\t') return false;
    }
    const size_t gt = value.find('>', lt);
    return gt != std::string::npos && value.find_first_of(" \t", lt) > gt;
}

// Every Contact of a value (split at commas outside quotes and brackets).
bool contacts_ok(const std::string& value) {
    if (value == "*") return true;
    bool quoted = false;
    int angles = 0;
    size_t start = 0;
    for (size_t i = 0; i <= value.size(); ++i) {
        const char c = i < value.size() ? value[i] : ',';
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == '<')
            ++angles;
        else if (!quoted && c == '>')
            --angles;
        else if (!quoted && angles == 0 && c == ',') {
            size_t b = start;
            while (b < i && (value[b] == ' ' || value[b] == '\t')) ++b;
            if (b == i || !name_addr_ok(value.substr(b, i - b))) return false;
            start = i + 1;
        }
    }
    return true;
}

}  // namespace

bool sip_uri_has_headers(const std::string& uri) {
    const size_t at = uri.rfind('@');
    return uri.find('?', at == std::string::npos ? 0 : at) != std::string::npos;
}

std::string sip_header_long_name(const std::string& name) {
    return spelled(name);
}

bool sip_header_comes_once(const std::string& name) {
    return is_one_of(name, kSingle);
}

std::string sip_check_header_value(const std::string& name, const std::string& value, std::string* clean) {
    std::string bad = scan_value(name, value, clean);
    if (!bad.empty()) return bad;
    const std::string told = "Bad " + spelled(name) + " Header";
    if (is_one_of(name, kNumeric) && !digits(*clean, 10)) return told;
    if (is(name, kMaxForwards) && std::strtoul(clean->c_str(), nullptr, 10) > 255) return told;
    if ((is(name, kFrom) || is(name, kTo)) && !name_addr_ok(*clean)) return told;
    if (is(name, kContact) && !contacts_ok(*clean)) return told;
    return {};
}

std::string sip_name_addr_uri_only(const std::string& value) {
    const size_t lt = value.rfind('<');
    const size_t gt = lt == std::string::npos ? std::string::npos : value.find('>', lt);
    if (gt == std::string::npos) return {};
    std::string uri;
    for (size_t i = lt + 1; i < gt; ++i)
        if (value[i] != ' ' && value[i] != '\t') uri += value[i];
    return "<" + uri + ">" + value.substr(gt + 1);
}

std::string sip_via_first_tidied(const std::string& value) {
    std::string out;
    for (char c : value.substr(0, value.find(','))) {
        if (c == ';' && !out.empty() && out.back() == ';') continue;
        out += c;
    }
    while (!out.empty() && (out.back() == ';' || out.back() == ' ' || out.back() == '\t')) out.pop_back();
    return out;
}
