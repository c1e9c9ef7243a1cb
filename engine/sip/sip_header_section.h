// Rewrites the header section of a received message before osip reads it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Says whether a header (name as written, value unfolded and trimmed) goes.
using SipHeaderFilter = std::function<bool(const std::string& name, const std::string& value)>;

// The start line and the headers `drop` keeps, then the empty line; the body
// is left out. Returns how many headers were dropped.
size_t sip_header_section_without(const char* data, size_t len, const SipHeaderFilter& drop, std::string* out);

// Case-insensitive match of a header name with its long or compact form.
bool sip_header_is(const std::string& name, const char* long_form, const char* compact_form);
