#include "engine/sip/sip_header_value_check.h"

#include <array>
#include <cstdint>

#include "engine/sip/sip_byte_scan.h"
#include "engine/sip/sip_header_section.h"

namespace {

constexpr bool control(unsigned char c) {
    return (c < 0x20 && c != '\t') || c == 0x7f;
}

// The characters the check looks at: control characters, and the quotes,
// backslashes and angle brackets of the markup.
constexpr std::array<bool, 256> notable_characters() {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = control(static_cast<unsigned char>(c));
    for (unsigned char c : {'"', '\\', '<', '>'}) t[c] = true;
    return t;
}
constexpr std::array<bool, 256> kNotable = notable_characters();

// A run of decimal digits, at most `max_len` of them; its value in `*out`.
bool digits(std::string_view s, size_t max_len, unsigned long long* out) {
    if (s.empty() || s.size() > max_len) return false;
    unsigned long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned long long>(c - '0');
    }
    *out = v;
    return true;
}

std::string told(std::string_view what, SipHeaderId id, std::string_view name) {
    std::string out(what);
    out += sip_header_told_name(id, name);
    return out;
}

// Offset of the first byte from `i` on that the check must look at (a
// control character or markup), or the value's size.
size_t next_notable(std::string_view v, size_t i) {
    using namespace sip_byte_scan;
    while (i + 8 <= v.size()) {
        const std::uint64_t w = word_at(v.data() + i);
        if (has_below(w, 0x20) | has_byte(w, 0x7f) | has_byte(w, '"') | has_byte(w, '\\') | has_byte(w, '<') |
            has_byte(w, '>')) {
            // A tab is below 0x20 too, and plain.
            for (const size_t word_end = i + 8; i < word_end; ++i)
                if (kNotable[static_cast<unsigned char>(v[i])]) return i;
            continue;
        }
        i += 8;
    }
    while (i < v.size() && !kNotable[static_cast<unsigned char>(v[i])]) ++i;
    return i;
}

// Checks a value's characters, quoted strings and angle brackets. With `out`
// it also writes the text libosip2 gets: a NUL escaped in a quoted string
// (legal, RFC 3261 quoted-pair) is taken out, since libosip2's strings end at
// a NUL; without, `*escaped_nul` tells whether there is one to take out.
std::string scan_value(SipHeaderId id, std::string_view name, std::string_view value, std::string* out,
                       bool* escaped_nul) {
    const SipHeaderTraits& traits = sip_header_traits(id);
    // A Call-ID is a word, in which quotes, backslashes and brackets are
    // plain characters.
    const bool structured = id != SipHeaderId::CallId;
    bool quoted = false;
    int angles = 0;
    for (size_t i = 0;;) {
        const size_t notable = next_notable(value, i);
        if (out) out->append(value.substr(i, notable - i));
        i = notable;
        if (i >= value.size()) break;
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (structured && quoted && c == '\\' && i + 1 < value.size()) {
            if (value[i + 1] == '\0')
                *escaped_nul = true;
            else if (out)
                out->append(value.substr(i, 2));
            i += 2;
            continue;
        }
        if (control(c)) return told("Control Character in ", id, name);
        if (out) *out += static_cast<char>(c);
        ++i;
        if (!structured) continue;
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && traits.name_addr && c == '<')
            ++angles;
        else if (!quoted && traits.name_addr && c == '>' && --angles < 0)
            break;
    }
    if (quoted && traits.quoting) return told("Unbalanced Quotes in ", id, name);
    if (angles != 0) return told("Unbalanced Angle Brackets in ", id, name);
    return {};
}

// An unquoted display name is a run of tokens (RFC 3261 25.1), and the URI
// inside angle brackets holds no blanks; an addr-spec without brackets holds
// no '?' (RFC 3261 20.10: such a URI must be enclosed).
bool name_addr_ok(std::string_view value) {
    const size_t lt = value.find('<');
    if (lt == std::string_view::npos) return !sip_uri_has_headers(value);
    if (value[0] != '"') {
        for (size_t i = 0; i < lt; ++i)
            if (!sip_is_token_char(value[i]) && value[i] != ' ' && value[i] != '\t') return false;
    }
    const size_t gt = value.find('>', lt);
    if (gt == std::string_view::npos) return false;
    for (size_t i = lt; i < gt; ++i)
        if (value[i] == ' ' || value[i] == '\t') return false;
    return true;
}

// Every Contact of a value (split at commas outside quotes and brackets).
bool contacts_ok(std::string_view value) {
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

bool sip_uri_has_headers(std::string_view uri) {
    const size_t at = uri.rfind('@');
    return uri.find('?', at == std::string_view::npos ? 0 : at) != std::string_view::npos;
}

std::string_view sip_header_told_name(SipHeaderId id, std::string_view name) {
    const char* long_form = sip_header_traits(id).told;
    return long_form ? std::string_view(long_form) : name;
}

std::string sip_check_header_value(SipHeaderId id, std::string_view name, std::string_view value,
                                   std::string_view* clean, std::string* scratch) {
    bool escaped_nul = false;
    std::string bad = scan_value(id, name, value, nullptr, &escaped_nul);
    if (!bad.empty()) return bad;
    *clean = value;
    if (escaped_nul) {
        // Rare: written out again without the escaped NULs.
        scratch->clear();
        scan_value(id, name, value, scratch, &escaped_nul);
        *clean = *scratch;
    }
    const SipHeaderTraits& traits = sip_header_traits(id);
    unsigned long long number = 0;
    if (traits.numeric && !digits(*clean, 10, &number)) return told("Bad ", id, name) + " Header";
    if (id == SipHeaderId::MaxForwards && number > 255) return told("Bad ", id, name) + " Header";
    if ((id == SipHeaderId::From || id == SipHeaderId::To) && !name_addr_ok(*clean))
        return told("Bad ", id, name) + " Header";
    if (id == SipHeaderId::Contact && !contacts_ok(*clean)) return told("Bad ", id, name) + " Header";
    return {};
}

std::string sip_name_addr_uri_only(std::string_view value) {
    const size_t lt = value.rfind('<');
    const size_t gt = lt == std::string_view::npos ? std::string_view::npos : value.find('>', lt);
    if (gt == std::string_view::npos) return {};
    std::string uri;
    for (size_t i = lt + 1; i < gt; ++i)
        if (value[i] != ' ' && value[i] != '\t') uri += value[i];
    std::string out = "<" + uri + ">";
    out += value.substr(gt + 1);
    return out;
}

std::string sip_via_first_tidied(std::string_view value) {
    std::string out;
    for (char c : value.substr(0, value.find(','))) {
        if (c == ';' && !out.empty() && out.back() == ';') continue;
        out += c;
    }
    while (!out.empty() && (out.back() == ';' || out.back() == ' ' || out.back() == '\t')) out.pop_back();
    return out;
}
