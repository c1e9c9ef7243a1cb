#include "engine/sip/sip_start_line.h"

#include <strings.h>
#include <vector>

#include "engine/sip/sip_header_section.h"
#include "engine/sip/sip_header_value_check.h"

namespace {

bool control(unsigned char c) {
    return (c < 0x20 && c != '\t') || c == 0x7f;
}

bool three_digits(const std::string& s) {
    return s.size() == 3 && s.find_first_not_of("0123456789") == std::string::npos;
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t e = i;
        while (e < line.size() && line[e] != ' ' && line[e] != '\t') ++e;
        if (e > i) out.push_back(line.substr(i, e - i));
        i = e;
    }
    return out;
}

SipStartLine read_status_line(const std::string& line) {
    // SIP-Version SP 3DIGIT SP Reason-Phrase; the phrase may be empty.
    SipStartLine s;
    const size_t sp = line.find(' ');
    if (sp == std::string::npos || sp + 4 > line.size()) return s;
    const std::string code = line.substr(sp + 1, 3);
    if (!three_digits(code) || code[0] < '1' || code[0] > '6' || (sp + 4 < line.size() && line[sp + 4] != ' '))
        return s;
    for (char c : line)
        if (control(static_cast<unsigned char>(c))) return s;
    s.readable = true;
    s.text = sp + 4 < line.size() ? line : line + " ";
    return s;
}

// Method SP Request-URI SP SIP-Version, one SP each. A line that breaks this
// but still shows a method, a URI and a version is read leniently, so that
// its fault can be answered.
SipStartLine read_request_line(const std::string& line) {
    SipStartLine s;
    const std::vector<std::string> w = words(line);
    if (w.size() < 3 || strncasecmp(w.back().c_str(), "SIP/", 4) != 0) return s;
    for (char c : w[0])
        if (!sip_is_token_char(c)) return s;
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
    } else if ((strncasecmp(uri.c_str(), "sip:", 4) == 0 || strncasecmp(uri.c_str(), "sips:", 5) == 0) &&
               sip_uri_has_headers(uri)) {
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

}  // namespace

SipStartLine sip_read_start_line(const std::string& line) {
    const bool request = strncasecmp(line.c_str(), "SIP/", 4) != 0;
    SipStartLine s = request ? read_request_line(line) : read_status_line(line);
    s.request = request;
    return s;
}
