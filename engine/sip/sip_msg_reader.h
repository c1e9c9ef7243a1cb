// Turns a received message into a libosip2 message through one reading of
// its header section: the engine checks the start line and every header
// against its grammar and hands libosip2 only the checked pieces, one header
// at a time, and the body as one opaque part (never to libosip2's MIME
// reader, whatever the headers say; a multipart body is left out).
#pragma once

#include <cstddef>
#include <string>

#include "engine/sip/sip_msg.h"

struct SipReadResult {
    // The message; for a malformed request whose start line, top Via, From,
    // To, Call-ID and CSeq can be read, only what addresses an answer. Null
    // when nothing can be answered.
    SipMsgPtr msg;
    // Empty for a well-formed message; else the fault, worded as the reason
    // phrase of the 400 that answers it.
    std::string fault;
    // Bytes after the header section as received; -1 when it has no end.
    long body_bytes = -1;
};

SipReadResult sip_msg_read(const char* data, size_t len);
