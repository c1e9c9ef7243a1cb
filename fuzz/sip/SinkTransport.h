// An endpoint with the default request handler behind a transport that sends
// nowhere: whatever a fuzz input provokes is answered into a counter, never
// onto the network.
#pragma once

#include <memory>

#include "engine/sip/sip_default_handler.h"
#include "engine/sip/sip_endpoint.h"
#include "engine/sip/sip_transport.h"

class SinkTransport : public SipTransport {
public:
    SinkTransport(SipEndpoint* endpt, SipTransportType type) : SipTransport(endpt, type) {}
    pj_status_t send(const char*, size_t len, const sockaddr_in&) override
    {
        sent_bytes += len;
        return PJ_SUCCESS;
    }
    size_t sent_bytes = 0;
};

struct SinkEndpoint {
    explicit SinkEndpoint(SipTransportType type);
    ~SinkEndpoint();
    // Hands one received message to the endpoint, then ends every transaction
    // it started so that nothing carries over to the next input.
    void receive(const char* data, size_t len);

    std::unique_ptr<SipEndpoint> endpt;
    std::shared_ptr<SinkTransport> tp;
    std::unique_ptr<pjsip_module> handler;
    sockaddr_in peer{};
};
