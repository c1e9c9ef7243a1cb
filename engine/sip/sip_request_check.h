// What a received request must pass before the transaction layer or any module
// sees it: the answers RFC 3261 gives to requests the engine cannot take.
#pragma once

#include <cstddef>
#include <string>

#include "engine/sip/sip_msg.h"

struct SipRequestRefusal {
    int code = 0;             // 0: the request may go on
    std::string reason;       // reason phrase; the code's own when empty
    std::string unsupported;  // for 420: the extensions named in Unsupported
};

// Extensions a request may require of the engine.
extern const char* const SIP_SUPPORTED_EXTENSIONS;

// `body_bytes` is the body length as received on a datagram transport, or -1
// on a stream, whose framing has already cut the body by Content-Length.
// `allow` lists the methods the engine takes (REGISTER too, which its
// minimal registrar answers): as RFC 3261 8.2 orders it, the method comes
// first, so a request of another method is left to be refused for its method
// (405 or 501), whatever its Request-URI, Require or body.
SipRequestRefusal sip_check_request(const osip_message_t* req, long body_bytes, const std::string& allow);

// The answer to a refused request (Unsupported, or Accept and Accept-Encoding,
// added as the code asks).
SipMsgPtr sip_refusal_response(const osip_message_t* req, const SipRequestRefusal& refusal);
