// The SIP stack as the application starts it (the library with its OPTIONS
// and call modules, media with SDP answers, a local account, the default
// handler) behind a transport that sends nowhere, on a driven clock. An
// incoming call rings (answered, its RTP would go wherever the offer says);
// settle() hangs it up and runs 40 seconds of timers, so transactions end
// the way they end in use.
#pragma once

#include <cstddef>
#include <memory>

#include "engine/sip/sip_transport.h"
#include "engine/sip/sip_module.h"
#include "fuzz/sip/SinkTransport.h"

class ApplicationEndpoint {
public:
    explicit ApplicationEndpoint(SipTransportType type);
    ~ApplicationEndpoint();
    ApplicationEndpoint(const ApplicationEndpoint&) = delete;
    ApplicationEndpoint& operator=(const ApplicationEndpoint&) = delete;

    // Hands one received message to the stack.
    void receive(const char* data, std::size_t len);
    // Hangs up every call and runs the timers until transactions are over.
    void settle();

private:
    std::shared_ptr<SinkTransport> tp_;
    std::unique_ptr<pjsip_module> default_handler_;
    sockaddr_in peer_{};
};
