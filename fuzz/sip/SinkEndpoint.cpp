#include "fuzz/sip/SinkEndpoint.h"

#include <arpa/inet.h>

#include "engine/base/pj_log.h"

SinkEndpoint::SinkEndpoint(SipTransportType type)
{
    pj_log_set_level(0);
    endpt = std::make_unique<SipEndpoint>();
    tp = std::make_shared<SinkTransport>(endpt.get(), type);
    endpt->add_transport(tp);
    handler = sip_default_handler_create(endpt.get());
    endpt->register_module(handler.get());
    peer.sin_family = AF_INET;
    peer.sin_port = htons(5062);
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
}

SinkEndpoint::~SinkEndpoint()
{
    endpt->unregister_module(handler.get());
}

void SinkEndpoint::receive(const char* data, size_t len)
{
    endpt->receive_packet(tp.get(), data, len, peer);
    endpt->lock();
    endpt->tsx_layer().terminate_all();
    endpt->unlock();
}
