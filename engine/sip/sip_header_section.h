// The one reading of a received message's head: where its lines end, which
// lines are headers, where the headers end and the body begins. Everything
// else (the engine's checks and libosip2) works from this reading only, so
// no two readers can disagree about where a header or the body starts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sip/sip_header_name.h"

// One header as read, pointing into the message (or, for a folded value,
// into the reading's own storage).
struct SipHeaderLine {
    std::string_view name;                // as written, without the blanks before the colon
    std::string_view value;               // folded lines joined by one space, blanks trimmed
    SipHeaderId id = SipHeaderId::Other;  // the name, looked up once
};

// The reading itself; it copies nothing but folded values, and lives no
// longer than the message it reads.
class SipHeaderLines {
public:
    // A line ends at CRLF, at LF alone or at CR alone. Empty lines before the
    // start line are skipped; the first empty line after it ends the headers.
    SipHeaderLines(const char* data, size_t len);
    SipHeaderLines(const SipHeaderLines&) = delete;
    SipHeaderLines& operator=(const SipHeaderLines&) = delete;

    std::string_view start_line() const { return start_line_; }
    // The headers in their order.
    const SipHeaderLine* begin() const { return fields_; }
    const SipHeaderLine* end() const { return fields_ + count_; }
    // Whether an empty line ended the headers.
    bool ended() const { return ended_; }
    // Offset of the first body byte (the length of the input without an end).
    size_t body_offset() const { return body_offset_; }
    // Why a line cannot be a header ("" when every line is one); such a line
    // is left out of fields().
    const char* fault() const { return fault_; }

private:
    void add(const SipHeaderLine& line);

    std::string_view start_line_;
    // A message's headers fit here; more go to spill_.
    static constexpr size_t kInline = 32;
    SipHeaderLine inline_[kInline];
    std::vector<SipHeaderLine> spill_;
    SipHeaderLine* fields_ = inline_;
    size_t count_ = 0;
    // Folded values, joined; sized once so that the views stay put.
    std::string joined_;
    bool ended_ = false;
    size_t body_offset_ = 0;
    const char* fault_ = "";
};

struct SipHeaderField {
    std::string name;   // as written, without the blanks before the colon
    std::string value;  // folded lines joined by one space, blanks trimmed
};

// The same reading kept in strings of its own, for callers that hold on to it.
class SipHeaderSection {
public:
    SipHeaderSection(const char* data, size_t len);

    const std::string& start_line() const { return start_line_; }
    const std::vector<SipHeaderField>& fields() const { return fields_; }
    bool ended() const { return ended_; }
    size_t body_offset() const { return body_offset_; }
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
bool sip_header_is(std::string_view name, const char* long_form, const char* compact_form);

// RFC 3261 token characters.
bool sip_is_token_char(char c);
