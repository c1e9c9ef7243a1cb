#include "engine/sip/sip_header_section.h"

#include <array>

#include "engine/sip/sip_byte_scan.h"

namespace {

bool blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view s) {
    size_t b = 0;
    size_t e = s.size();
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// One line from `pos`, without its end; `pos` moves past the end. False at
// the end of the input.
bool next_line(const char* data, size_t len, size_t* pos, std::string_view* line, bool* had_end) {
    if (*pos >= len) return false;
    size_t i = *pos + sip_byte_scan::line_end(data + *pos, len - *pos);
    *line = std::string_view(data + *pos, i - *pos);
    *had_end = i < len;
    if (i < len && data[i] == '\r' && i + 1 < len && data[i + 1] == '\n')
        i += 2;
    else if (i < len)
        ++i;
    *pos = i;
    return true;
}

constexpr std::array<bool, 256> token_table() {
    std::array<bool, 256> t{};
    for (int c = 'a'; c <= 'z'; ++c) t[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = true;
    for (int c = '0'; c <= '9'; ++c) t[c] = true;
    for (char c : std::string_view("-.!%*_+`'~")) t[static_cast<unsigned char>(c)] = true;
    return t;
}
constexpr std::array<bool, 256> kTokenChars = token_table();

}  // namespace

bool sip_is_token_char(char c) {
    return kTokenChars[static_cast<unsigned char>(c)];
}

bool sip_header_is(std::string_view name, const char* long_form, const char* compact_form) {
    return sip_ascii_iequal(name, long_form) || (compact_form && sip_ascii_iequal(name, compact_form));
}

SipHeaderLines::SipHeaderLines(const char* data, size_t len) {
    size_t pos = 0;
    std::string_view line;
    bool had_end = false;
    // RFC 3261 7.5: empty lines before the start line are ignored.
    while (next_line(data, len, &pos, &line, &had_end) && line.empty() && had_end) {
    }
    body_offset_ = len;
    if (line.empty()) return;
    start_line_ = line;
    bool last_is_field = false;   // whether a fold continues a kept field
    bool last_is_joined = false;  // whether the last field's value is in joined_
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
                const std::string_view more = trimmed(line);
                if (more.empty()) continue;
                std::string_view& value = fields_[count_ - 1].value;
                if (!last_is_joined) {
                    // A joined value is never longer than its lines.
                    if (joined_.capacity() < len) joined_.reserve(len);
                    const size_t at = joined_.size();
                    joined_.append(value);
                    value = std::string_view(joined_.data() + at, value.size());
                    last_is_joined = true;
                }
                if (!value.empty()) joined_ += ' ';
                joined_.append(more);
                value = std::string_view(value.data(), joined_.data() + joined_.size() - value.data());
            } else if (count_ == 0 && *fault_ == '\0') {
                fault_ = "Malformed Start Line";
            }
            continue;
        }
        // A name is a token, then blanks may come before the colon.
        size_t name_end = 0;
        while (name_end < line.size() && sip_is_token_char(line[name_end])) ++name_end;
        size_t colon = name_end;
        while (colon < line.size() && blank(line[colon])) ++colon;
        if (name_end == 0 || colon == line.size() || line[colon] != ':') {
            if (*fault_ == '\0') fault_ = "Malformed Header Line";
            last_is_field = false;
            continue;
        }
        const std::string_view name = line.substr(0, name_end);
        add(SipHeaderLine{name, trimmed(line.substr(colon + 1)), sip_header_id(name)});
        last_is_field = true;
        last_is_joined = false;
    }
}

void SipHeaderLines::add(const SipHeaderLine& line) {
    if (fields_ == inline_ && count_ < kInline) {
        inline_[count_++] = line;
        return;
    }
    if (fields_ == inline_) spill_.assign(inline_, inline_ + count_);
    spill_.push_back(line);
    fields_ = spill_.data();
    ++count_;
}

SipHeaderSection::SipHeaderSection(const char* data, size_t len) {
    const SipHeaderLines lines(data, len);
    start_line_ = lines.start_line();
    for (const SipHeaderLine& f : lines) fields_.push_back(SipHeaderField{std::string(f.name), std::string(f.value)});
    ended_ = lines.ended();
    body_offset_ = lines.body_offset();
    fault_ = lines.fault();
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
