#include "engine/sip/sip_msg_reader.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include <osipparser2/osip_port.h>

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
constexpr HeaderName kKnown[] = {
    kVia, kFrom, kTo, kCallId, kCseq, kContact, kContentLength, kContentType,
    {"Content-Encoding", "e"}, {"Max-Forwards", nullptr}, {"Expires", nullptr}, {"Min-Expires", nullptr},
    {"Route", nullptr}, {"Record-Route", nullptr}, {"Reply-To", nullptr}, {"Subject", "s"}, {"Supported", "k"},
};
// Headers a message carries once at most.
constexpr HeaderName kSingle[] = {kFrom, kTo, kCallId, kCseq, kContentLength, kContentType, {"Max-Forwards", nullptr}};
// Headers of the name-addr form, whose angle brackets must pair.
constexpr HeaderName kNameAddr[] = {kFrom, kTo, kContact, {"Route", nullptr}, {"Record-Route", nullptr},
                                    {"Reply-To", nullptr}};
// Headers whose value is a bare number.
constexpr HeaderName kNumeric[] = {kContentLength, {"Max-Forwards", nullptr}, {"Expires", nullptr},
                                   {"Min-Expires", nullptr}};

bool is(const std::string& name, const HeaderName& h)
{
    return sip_header_is(name, h.long_form, h.compact_form);
}

template <size_t N>
bool is_one_of(const std::string& name, const HeaderName (&list)[N])
{
    for (const auto& h : list)
        if (is(name, h))
            return true;
    return false;
}

// The name a fault is told with: the long form of a known header.
std::string spelled(const std::string& name)
{
    for (const auto& h : kKnown)
        if (is(name, h))
            return h.long_form;
    return name;
}

bool control(unsigned char c)
{
    return (c < 0x20 && c != '\t') || c == 0x7f;
}

bool digits(const std::string& s, size_t max_len)
{
    if (s.empty() || s.size() > max_len)
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Checks a value's characters, quoted strings and angle brackets, and gives
// the text libosip2 gets: a NUL escaped in a quoted string (legal, RFC 3261
// quoted-pair) is taken out, since libosip2's strings end at a NUL.
std::string scan_value(const std::string& name, const std::string& value, std::string* clean)
{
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
            if (value[i + 1] != '\0')
                *clean += value.substr(i, 2);
            ++i;
            continue;
        }
        if (control(c))
            return "Control Character in " + spelled(name);
        *clean += static_cast<char>(c);
        if (!structured)
            continue;
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && name_addr && c == '<')
            ++angles;
        else if (!quoted && name_addr && c == '>' && --angles < 0)
            break;
    }
    if (quoted)
        return "Unbalanced Quotes in " + spelled(name);
    if (angles != 0)
        return "Unbalanced Angle Brackets in " + spelled(name);
    return {};
}

// Whether a URI carries headers ('?' after the user part, where a '?' is a
// plain character).
bool uri_has_headers(const std::string& uri)
{
    const size_t at = uri.rfind('@');
    return uri.find('?', at == std::string::npos ? 0 : at) != std::string::npos;
}

// An unquoted display name is a run of tokens (RFC 3261 25.1), and the URI
// inside angle brackets holds no blanks; an addr-spec without brackets holds
// no '?' (RFC 3261 20.10: such a URI must be enclosed).
bool name_addr_ok(const std::string& value)
{
    const size_t lt = value.find('<');
    if (lt == std::string::npos)
        return !uri_has_headers(value);
    if (value[0] != '"') {
        for (size_t i = 0; i < lt; ++i)
            if (!sip_is_token_char(value[i]) && value[i] != ' ' && value[i] != '\t')
                return false;
    }
    const size_t gt = value.find('>', lt);
    return gt != std::string::npos && value.find_first_of(" \t", lt) > gt;
}

// Every Contact of a value (split at commas outside quotes and brackets).
bool contacts_ok(const std::string& value)
{
    if (value == "*")
        return true;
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
            while (b < i && (value[b] == ' ' || value[b] == '\t'))
                ++b;
            if (b == i || !name_addr_ok(value.substr(b, i - b)))
                return false;
            start = i + 1;
        }
    }
    return true;
}

// Hands one header to libosip2; false when its grammar refuses the value.
bool osip_take(osip_message_t* msg, const std::string& name, const std::string& value)
{
    char* n = osip_strdup(name.c_str());
    char* v = osip_strdup(value.c_str());
    const int rc = osip_message_set_multiple_header(msg, n, v);
    osip_free(n);
    osip_free(v);
    return rc >= 0;
}

struct StartLine {
    bool readable = false;  // the parts a message needs could be read
    std::string text;       // the start line libosip2 gets
    std::string fault;
};

std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        size_t e = i;
        while (e < line.size() && line[e] != ' ' && line[e] != '\t')
            ++e;
        if (e > i)
            out.push_back(line.substr(i, e - i));
        i = e;
    }
    return out;
}

StartLine read_status_line(const std::string& line)
{
    // SIP-Version SP 3DIGIT SP Reason-Phrase; the phrase may be empty.
    StartLine s;
    const size_t sp = line.find(' ');
    if (sp == std::string::npos || sp + 4 > line.size())
        return s;
    const std::string code = line.substr(sp + 1, 3);
    if (!digits(code, 3) || code[0] < '1' || code[0] > '6' || (sp + 4 < line.size() && line[sp + 4] != ' '))
        return s;
    for (char c : line)
        if (control(static_cast<unsigned char>(c)))
            return s;
    s.readable = true;
    s.text = sp + 4 < line.size() ? line : line + " ";
    return s;
}

// Method SP Request-URI SP SIP-Version, one SP each. A line that breaks this
// but still shows a method, a URI and a version is read leniently, so that
// its fault can be answered.
StartLine read_request_line(const std::string& line)
{
    StartLine s;
    const std::vector<std::string> w = words(line);
    if (w.size() < 3 || strncasecmp(w.back().c_str(), "SIP/", 4) != 0)
        return s;
    for (char c : w[0])
        if (!sip_is_token_char(c))
            return s;
    std::string uri = w[1];
    if (line[0] == ' ' || line[0] == '\t') {
        s.fault = "Leading Blanks in Request-Line";
    } else if (w.size() > 3) {
        s.fault = "Blanks in Request-URI";
    } else if (uri.size() > 1 && uri.front() == '<' && uri.back() == '>') {
        s.fault = "Angle Brackets Around Request-URI";
        uri = uri.substr(1, uri.size() - 2);
    } else if (line != w[0] + " " + w[1] + " " + w[2]) {
        s.fault = "Malformed Request-Line";
    } else if ((strncasecmp(uri.c_str(), "sip:", 4) == 0 || strncasecmp(uri.c_str(), "sips:", 5) == 0)
               && uri_has_headers(uri)) {
        s.fault = "Headers in Request-URI";
    }
    for (char c : line) {
        if (control(static_cast<unsigned char>(c))) {
            s.fault = "Malformed Request-Line";
            uri = "sip:invalid";
            break;
        }
    }
    s.readable = true;
    s.text = w[0] + " " + uri + " " + w.back();
    return s;
}

SipMsgPtr osip_start(const std::string& start_line)
{
    osip_message_t* raw = nullptr;
    if (osip_message_init(&raw) != OSIP_SUCCESS)
        return nullptr;
    SipMsgPtr msg(raw);
    const std::string text = start_line + "\r\n\r\n";
    if (osip_message_parse(raw, text.data(), text.size()) != OSIP_SUCCESS)
        return nullptr;
    // The empty message got a length of its own; the headers set it.
    osip_content_length_free(raw->content_length);
    raw->content_length = nullptr;
    return msg;
}

// Only the URI, without blanks, and what follows the brackets: enough of a
// From or To whose display name or addr-spec cannot be read to address an
// answer.
std::string without_display_name(const std::string& value)
{
    const size_t lt = value.rfind('<');
    const size_t gt = lt == std::string::npos ? std::string::npos : value.find('>', lt);
    if (gt == std::string::npos)
        return {};
    std::string uri;
    for (size_t i = lt + 1; i < gt; ++i)
        if (value[i] != ' ' && value[i] != '\t')
            uri += value[i];
    return "<" + uri + ">" + value.substr(gt + 1);
}

// The first value of a Via without its empty parameters: enough of a top Via
// with stray separators to address an answer.
std::string first_via_tidied(const std::string& value)
{
    std::string out;
    for (char c : value.substr(0, value.find(','))) {
        if (c == ';' && !out.empty() && out.back() == ';')
            continue;
        out += c;
    }
    while (!out.empty() && (out.back() == ';' || out.back() == ' ' || out.back() == '\t'))
        out.pop_back();
    return out;
}

}  // namespace

SipReadResult sip_msg_read(const char* data, size_t len)
{
    SipReadResult r;
    if (data == nullptr || len == 0 || len > SIP_MAX_PKT_LEN) {
        r.fault = len == 0 ? "Empty Message" : "Message Too Long";
        return r;
    }
    sip_parser_init_once();
    const SipHeaderSection section(data, len);
    if (section.ended())
        r.body_bytes = static_cast<long>(len - section.body_offset());
    const bool request = strncasecmp(section.start_line().c_str(), "SIP/", 4) != 0;
    const StartLine start = request ? read_request_line(section.start_line()) : read_status_line(section.start_line());
    if (!start.readable) {
        r.fault = "Malformed Start Line";
        return r;
    }
    std::string fault = start.fault;
    SipMsgPtr msg = osip_start(start.text);
    if (!msg && request) {
        // The Request-URI plays no part in addressing the answer.
        if (fault.empty())
            fault = "Bad Request-URI";
        msg = osip_start(start.text.substr(0, start.text.find(' ')) + " sip:invalid "
                         + start.text.substr(start.text.rfind(' ') + 1));
    }
    if (!msg) {
        r.fault = "Malformed Start Line";
        return r;
    }
    auto note = [&fault](const std::string& what) {
        if (fault.empty())
            fault = what;
    };
    note(section.fault());
    if (!section.ended())
        note("Header Section Without End");

    bool key_unreadable = false;
    std::vector<std::string> seen;
    for (const SipHeaderField& f : section.fields()) {
        const std::string name = spelled(f.name);
        const bool key = is(f.name, kVia) || is(f.name, kFrom) || is(f.name, kTo) || is(f.name, kCallId)
            || is(f.name, kCseq);
        if (is_one_of(f.name, kSingle)) {
            bool again = false;
            for (const auto& s : seen)
                again = again || strcasecmp(s.c_str(), name.c_str()) == 0;
            seen.push_back(name);
            if (again) {
                note("Multiple " + name + " Headers");
                continue;
            }
        }
        std::string value;
        std::string bad = scan_value(f.name, f.value, &value);
        if (bad.empty() && is_one_of(f.name, kNumeric) && !digits(value, 10))
            bad = "Bad " + name + " Header";
        if (bad.empty() && name == "Max-Forwards" && std::strtoul(value.c_str(), nullptr, 10) > 255)
            bad = "Bad Max-Forwards Header";
        if (bad.empty() && (is(f.name, kFrom) || is(f.name, kTo)) && !name_addr_ok(value))
            bad = "Bad " + name + " Header";
        if (bad.empty() && is(f.name, kContact) && !contacts_ok(value))
            bad = "Bad Contact Header";
        if (bad.empty() && !value.empty() && !osip_take(msg.get(), f.name, value))
            bad = "Bad " + name + " Header";
        if (bad.empty())
            continue;
        note(bad);
        // The fault is told; what can still be read addresses the answer.
        if (is(f.name, kFrom) || is(f.name, kTo)) {
            const std::string plain = without_display_name(f.value);
            if (!plain.empty() && scan_value(f.name, plain, &value).empty() && osip_take(msg.get(), f.name, value))
                continue;
        }
        if (is(f.name, kVia) && osip_list_size(&msg->vias) == 0) {
            const std::string top = first_via_tidied(f.value);
            if (scan_value(f.name, top, &value).empty() && osip_take(msg.get(), f.name, value))
                continue;
        }
        // Past the top Via, a Via that cannot be read costs no answer.
        if (key && !(is(f.name, kVia) && osip_list_size(&msg->vias) > 0))
            key_unreadable = true;
    }

    const bool has_key = osip_list_size(&msg->vias) > 0 && msg->from && msg->to && msg->call_id && msg->cseq
        && msg->cseq->number && msg->cseq->method;
    if (!has_key || key_unreadable) {
        if (osip_list_size(&msg->vias) == 0)
            note("Missing Via Header");
        else if (!msg->from)
            note("Missing From Header");
        else if (!msg->to)
            note("Missing To Header");
        else if (!msg->call_id)
            note("Missing Call-ID Header");
        else
            note("Missing CSeq Header");
        r.fault = fault;
        return r;
    }
    if (request && std::strcmp(msg->sip_method, msg->cseq->method) != 0)
        note("CSeq Method Mismatch");
    if (!fault.empty() && !request) {
        r.fault = fault;
        return r;  // an answer is never answered
    }

    // The body goes to libosip2 as one opaque part: its MIME reader never
    // sees it. The engine reads no multipart body at all.
    const bool multipart =
        msg->content_type && msg->content_type->type && strcasecmp(msg->content_type->type, "multipart") == 0;
    if (fault.empty() && r.body_bytes > 0 && !multipart) {
        size_t n = static_cast<size_t>(r.body_bytes);
        if (msg->content_length && msg->content_length->value) {
            const unsigned long declared = std::strtoul(msg->content_length->value, nullptr, 10);
            if (declared < n)
                n = declared;  // RFC 3261 18.3: bytes past the length are not the message's
        }
        if (n > 0 && osip_message_set_body(msg.get(), data + section.body_offset(), n) != OSIP_SUCCESS)
            note("Bad Message Body");
    }
    r.msg = std::move(msg);
    r.fault = fault;
    return r;
}
