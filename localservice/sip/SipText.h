// Just enough SIP text handling for the test service: start line, headers in
// order (compact names expanded), body.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sipservice {

struct SipText {
    std::string startLine;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    bool isRequest() const;
    std::string method() const;  // request method, or CSeq method of a response
    int statusCode() const;      // 0 for a request
    // First value of a header (case-insensitive, compact names accepted).
    std::optional<std::string> header(const std::string& name) const;
    std::vector<std::string> all(const std::string& name) const;
};

std::optional<SipText> parseSipText(const std::string& text);

// Value of name=value (or name="value") inside a header value; empty if absent.
std::string paramOf(const std::string& headerValue, const std::string& name);

}  // namespace sipservice
