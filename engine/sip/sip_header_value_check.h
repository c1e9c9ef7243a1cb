// The engine's own check of a received header value against the grammar of
// its header (RFC 3261 25.1), before libosip2 reads it.
#pragma once

#include <string>

// What is wrong with the value, worded as a reason phrase ("" when nothing);
// `clean` gets the value as libosip2 is to read it: a NUL escaped in a quoted
// string (a legal quoted-pair) is taken out, since libosip2's strings end at
// a NUL.
std::string sip_check_header_value(const std::string& name, const std::string& value, std::string* clean);

// The long form of a known header's name; any other name as written.
std::string sip_header_long_name(const std::string& name);
// Headers a message carries once at most.
bool sip_header_comes_once(const std::string& name);
// Whether a URI carries headers ('?' after the user part).
bool sip_uri_has_headers(const std::string& uri);

// Only the URI, without blanks, and the parameters after the brackets: enough
// of a From or To whose display name or addr-spec cannot be read to address
// an answer. Empty without brackets.
std::string sip_name_addr_uri_only(const std::string& value);
// The first value of a Via without its empty parameters: enough of a top Via
// with stray separators to address an answer.
std::string sip_via_first_tidied(const std::string& value);
