// The engine's own check of a received header value against the grammar of
// its header (RFC 3261 25.1), before libosip2 reads it.
#pragma once

#include <string>
#include <string_view>

#include "engine/sip/sip_header_name.h"

// What is wrong with the value of header `id` written `name`, worded as a
// reason phrase ("" when nothing). `clean` gets the value as libosip2 is to
// read it: the value itself, or, when a NUL escaped in a quoted string (a
// legal quoted-pair) had to be taken out since libosip2's strings end at a
// NUL, that text in `scratch`.
std::string sip_check_header_value(SipHeaderId id, std::string_view name, std::string_view value,
                                   std::string_view* clean, std::string* scratch);

// How a fault names a header: the long form of a known one, else as written.
std::string_view sip_header_told_name(SipHeaderId id, std::string_view name);
// Whether a URI carries headers ('?' after the user part).
bool sip_uri_has_headers(std::string_view uri);

// Only the URI, without blanks, and the parameters after the brackets: enough
// of a From or To whose display name or addr-spec cannot be read to address
// an answer. Empty without brackets.
std::string sip_name_addr_uri_only(std::string_view value);
// The first value of a Via without its empty parameters: enough of a top Via
// with stray separators to address an answer.
std::string sip_via_first_tidied(std::string_view value);
