// The one reading of a received message's head: where its lines end, which
// lines are headers, where the headers end and the body begins. Everything
// else (the engine's checks and libosip2) works from this reading only, so
// no two readers can disagree about where a header or the body starts.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct SipHeaderField {
    std::string name;   // as written, without the blanks before the colon
    std::string value;  // folded lines joined by one space, blanks trimmed
};

class SipHeaderSection {
public:
    // A line ends at CRLF, at LF alone or at CR alone. Empty lines before the
    // start line are skipped; the first empty line after it ends the headers.
    SipHeaderSection(const char* data, size_t len);

    const std::string& start_line() const { return start_line_; }
    const std::vector<SipHeaderField>& fields() const { return fields_; }
    // Whether an empty line ended the headers.
    bool ended() const { return ended_; }
    // Offset of the first body byte (the length of the input without an end).
    size_t body_offset() const { return body_offset_; }
    // Why a line cannot be a header ("" when every line is one); such a line
    // is left out of fields().
    const std::string& fault() const { return fault_; }

    // The first field of a header by its long or compact name; null when absent.
    const SipHeaderField* find(const char* long_form, const char* compact_form) const;
    size_t count(const char* long_form, const char* compact_form) const;

private:
    std::string start_line_;
    std::vector<SipHeaderField> fields_;
    bool ended_ = false;
    size_t body_offset_ = 0;
    std::string fault_;
};

// Case-insensitive match of a header name with its long or compact form.
bool sip_header_is(const std::string& name, const char* long_form, const char* compact_form);

// RFC 3261 token characters.
bool sip_is_token_char(char c);
