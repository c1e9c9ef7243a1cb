// Received data and the module interface through which the endpoint hands
// incoming messages to the layers above it, in priority order.
#pragma once

#include <netinet/in.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/sip/sip_msg.h"
#include "engine/sip/sip_transport.h"

struct pjsip_rx_data {
    std::shared_ptr<SipTransport> tp;
    sockaddr_in src{};
    osip_message_t* msg = nullptr;  // valid during dispatch only
};

// Lower numbers run first. The transaction layer sits below every module.
enum pjsip_module_priority {
    PJSIP_MOD_PRIORITY_TRANSPORT_LAYER = 8,
    PJSIP_MOD_PRIORITY_TSX_LAYER = 16,
    PJSIP_MOD_PRIORITY_UA_PROXY_LAYER = 32,
    PJSIP_MOD_PRIORITY_DIALOG_USAGE = 48,
    PJSIP_MOD_PRIORITY_APPLICATION = 64,
};

struct pjsip_module {
    std::string name;
    int priority = PJSIP_MOD_PRIORITY_APPLICATION;
    // Return true when the message was taken; later modules then do not see it.
    std::function<bool(pjsip_rx_data*)> on_rx_request;
    std::function<bool(pjsip_rx_data*)> on_rx_response;
};
