#include "engine/sip/sip_start_line.h"

#include "engine/sip/sip_header_name.h"
#include "engine/sip/sip_header_section.h"
#include "engine/sip/sip_header_value_check.h"

namespace {

bool control(unsigned char c) {
    return (c < 0x20 && c != '\t') || c == 0x7f;
}

bool blank(char c) {
    return c == ' ' || c == '\t';
}

bool digit(char c) {
    return c >= '0' && c <= '9';
}

bool starts_with_sip_slash(std::string_view s) {
    return s.size() >= 4 && sip_ascii_iequal(s.substr(0, 4), "SIP/");
}

SipStartLine read_status_line(std::string_view line) {
    // SIP-Version SP 3DIGIT SP Reason-Phrase; the phrase may be empty.
    SipStartLine s;
    const size_t sp = line.find(' ');
    if (sp == std::string_view::npos || sp + 4 > line.size()) return s;
    const std::string_view code = line.substr(sp + 1, 3);
    if (!digit(code[0]) || !digit(code[1]) || !digit(code[2]) || code[0] < '1' || code[0] > '6' ||
        (sp + 4 < line.size() && line[sp + 4] != ' '))
        return s;
    for (char c : line)
        if (control(static_cast<unsigned char>(c))) return s;
    s.readable = true;
    s.version = line.substr(0, sp);
    s.status_code = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
    s.reason = sp + 4 < line.size() ? line.substr(sp + 5) : std::string_view();
    return s;
}

// Method SP Request-URI SP SIP-Version, one SP each. A line that breaks this
// but still shows a method, a URI and a version is read leniently, so that
// its fault can be answered.
SipStartLine read_request_line(std::string_view line) {
    SipStartLine s;
    // The first two words and the last, how many there are and whether a
    // control character is among them, in one pass.
    std::string_view first, second, last;
    size_t words = 0;
    bool has_control = false;
    for (size_t i = 0; i < line.size();) {
        while (i < line.size() && blank(line[i])) ++i;
        size_t e = i;
        while (e < line.size() && !blank(line[e])) has_control |= control(static_cast<unsigned char>(line[e++]));
        if (e > i) {
            const std::string_view w = line.substr(i, e - i);
            if (words == 0) first = w;
            if (words == 1) second = w;
            last = w;
            ++words;
        }
        i = e;
    }
    if (words < 3 || !starts_with_sip_slash(last)) return s;
    for (char c : first)
        if (!sip_is_token_char(c)) return s;
    std::string_view uri = second;
    if (blank(line[0])) {
        s.fault = "Leading Blanks in Request-Line";
    } else if (words > 3) {
        s.fault = "Blanks in Request-URI";
    } else if (uri.size() > 1 && uri.front() == '<' && uri.back() == '>') {
        s.fault = "Angle Brackets Around Request-URI";
        uri = uri.substr(1, uri.size() - 2);
    } else if (line.size() != first.size() + second.size() + last.size() + 2 || line[first.size()] != ' ' ||
               line[first.size() + 1 + second.size()] != ' ') {
        s.fault = "Malformed Request-Line";
    } else if ((sip_ascii_iequal(uri.substr(0, 4), "sip:") || sip_ascii_iequal(uri.substr(0, 5), "sips:")) &&
               sip_uri_has_headers(uri)) {
        s.fault = "Headers in Request-URI";
    }
    if (has_control) {
        s.fault = "Malformed Request-Line";
        uri = "sip:invalid";
    }
    s.readable = true;
    s.method = first;
    s.uri = uri;
    s.version = last;
    return s;
}

}  // namespace

SipStartLine sip_read_start_line(std::string_view line) {
    const bool request = !starts_with_sip_slash(line);
    SipStartLine s = request ? read_request_line(line) : read_status_line(line);
    s.request = request;
    return s;
}
