// The first line of a received message, checked against RFC 3261's grammar.
#pragma once

#include <string>
#include <string_view>

struct SipStartLine {
    bool request = false;
    bool readable = false;  // a method, a URI and a version (or a status) could be read
    // A request's method, Request-URI and version as libosip2 is to get them
    // (the URI without the angle brackets some peers put around it, or
    // "sip:invalid" when the line holds control characters); a status line's
    // version, code and reason phrase.
    std::string_view method;
    std::string_view uri;
    std::string_view version;
    int status_code = 0;
    std::string_view reason;
    std::string fault;  // what breaks the grammar, as a reason phrase; "" when nothing
};

// A status line must be well-formed to be read at all. A request line that
// breaks the grammar but still shows a method, a URI and a version is read
// leniently, its fault told, so that the request can be answered 400. The
// parts point into `line`.
SipStartLine sip_read_start_line(std::string_view line);
