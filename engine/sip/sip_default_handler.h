// "mod-default-handler": answers the requests no other module took. ACK is
// ignored, REGISTER gets a minimal registrar's 200, NOTIFY 400, any other
// known method 405 with Allow and a method the engine does not know 501.
// Nothing is kept for any of them.
#pragma once

#include "engine/sip/sip_module.h"

class SipEndpoint;

constexpr int SIP_DEFAULT_HANDLER_PRIORITY = 163;

// A module for `endpt`; the caller registers it and keeps it alive until it
// is unregistered.
std::unique_ptr<pjsip_module> sip_default_handler_create(SipEndpoint* endpt);

// The 200 a minimal registrar gives for a REGISTER: each contact with its
// expiry (its own, else the request's Expires, else 3600) when above 0, and
// "Server: pjsua simple registrar".
SipMsgPtr sip_simple_registrar_response(const osip_message_t* req);
