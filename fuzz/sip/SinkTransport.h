// A transport that sends nowhere: whatever a fuzz input provokes is answered
// into a counter, never onto the network.
#pragma once

#include "engine/sip/sip_transport.h"

class SinkTransport : public SipTransport {
public:
    SinkTransport(SipEndpoint* endpt, SipTransportType type) : SipTransport(endpt, type) {}
    pj_status_t send(const char*, size_t len, const sockaddr_in&) override {
        sent_bytes += len;
        return PJ_SUCCESS;
    }
    size_t sent_bytes = 0;
};
