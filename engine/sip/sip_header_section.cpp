#include "engine/sip/sip_header_section.h"

#include <cstring>
#include <strings.h>

namespace {

bool blank(char c) {
    return c == ' ' || c == '\t';
}

std::string trimmed(const std::string& s) {
    size_t b = 0;
    size_t e = s.size();
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// One line from `pos`, without its end; `pos` moves past the end. False at
// the end of the input.
bool next_line(const char* data, size_t len, size_t* pos, std::string* line, bool* had_end) {
    if (*pos >= len) return false;
    size_t i = *pos;
    while (i < len && data[i] != '\r' && data[i] != '\n') ++i;
    line->assign(data + *pos, i - *pos);
    *had_end = i < len;
    if (i < len && data[i] == '\r' && i + 1 < len && data[i + 1] == '\n')
        i += 2;
    else if (i < len)
        ++i;
    *pos = i;
    return true;
}

}  // namespace

bool sip_is_token_char(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return c != '\0' && std::strchr("-.!%*_+`'~", c) != nullptr;
}

bool sip_header_is(const std::string& name, const char* long_form, const char* compact_form) {
    return strcasecmp(name.c_str(), long_form) == 0 || (compact_form && strcasecmp(name.c_str(), compact_form) == 0);
}

SipHeaderSection::SipHeaderSection(const char* data, size_t len) {
    size_t pos = 0;
    std::string line;
    bool had_end = false;
    // RFC 3261 7.5: empty lines before the start line are ignored.
    while (next_line(data, len, &pos, &line, &had_end) && line.empty() && had_end) {
    }
    body_offset_ = len;
    if (line.empty()) return;
    start_line_ = line;
    bool last_is_field = false;  // whether a fold continues a kept field
    while (next_line(data, len, &pos, &line, &had_end)) {
        if (line.empty() && had_end) {
            ended_ = true;
            body_offset_ = pos;
            return;
        }
        if (blank(line[0])) {
            // A folded line continues the header above; the start line
            // cannot be continued.
            if (last_is_field) {
                std::string& value = fields_.back().value;
                const std::string more = trimmed(line);
                if (!more.empty()) value += value.empty() ? more : " " + more;
            } else if (fields_.empty() && fault_.empty()) {
                fault_ = "Malformed Start Line";
            }
            continue;
        }
        const size_t colon = line.find(':');
        size_t name_end = colon == std::string::npos ? 0 : colon;
        while (name_end > 0 && blank(line[name_end - 1])) --name_end;
        bool token = name_end > 0;
        for (size_t i = 0; token && i < name_end; ++i) token = sip_is_token_char(line[i]);
        if (!token) {
            if (fault_.empty()) fault_ = "Malformed Header Line";
            last_is_field = false;
            continue;
        }
        fields_.push_back(SipHeaderField{line.substr(0, name_end), trimmed(line.substr(colon + 1))});
        last_is_field = true;
    }
}

const SipHeaderField* SipHeaderSection::find(const char* long_form, const char* compact_form) const {
    for (const auto& f : fields_)
        if (sip_header_is(f.name, long_form, compact_form)) return &f;
    return nullptr;
}

size_t SipHeaderSection::count(const char* long_form, const char* compact_form) const {
    size_t n = 0;
    for (const auto& f : fields_) n += sip_header_is(f.name, long_form, compact_form) ? 1 : 0;
    return n;
}
