// Server INVITE transaction (RFC 3261 17.2.1): resends a non-2xx final
// answer until the ACK comes (timers G and H), then absorbs ACKs (timer I).
#pragma once

#include "engine/sip/sip_transaction.h"

class SipUasInviteTsx : public SipTransaction {
public:
    SipUasInviteTsx(SipEndpoint* endpt, std::string key, std::shared_ptr<SipTransport> tp, const sockaddr_in& dst);
    pj_status_t send_response(SipMsgPtr resp) override;
    void on_rx_request(pjsip_rx_data* rdata) override;

protected:
    void on_retransmit_timer() override;
    void on_timeout_timer() override;
};
