// A syntax check of SIP URIs as given on the command line: "sip:" or
// "sips:" (any case) with an optional user part, a host, an optional port and
// parameters, bare or inside "<...>" with an optional display name.
#pragma once

// True for a valid SIP or SIPS URI.
bool app_is_valid_sip_uri(const char* text);
// Also accepts "tel:" numbers, which a call may be placed to.
bool app_is_valid_call_uri(const char* text);
