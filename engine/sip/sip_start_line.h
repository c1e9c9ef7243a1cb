// The first line of a received message, checked against RFC 3261's grammar.
#pragma once

#include <string>

struct SipStartLine {
    bool request = false;
    bool readable = false;  // a method, a URI and a version (or a status) could be read
    std::string text;       // the line as libosip2 gets it: one SP between its parts
    std::string fault;      // what breaks the grammar, as a reason phrase; "" when nothing
};

// A status line must be well-formed to be read at all. A request line that
// breaks the grammar but still shows a method, a URI and a version is read
// leniently, its fault told, so that the request can be answered 400.
SipStartLine sip_read_start_line(const std::string& line);
