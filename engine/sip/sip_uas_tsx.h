// Server non-INVITE transaction (RFC 3261 17.2.2): absorbs retransmitted
// requests by resending the last answer; timer J.
#pragma once

#include "engine/sip/sip_transaction.h"

class SipUasTsx : public SipTransaction {
public:
    SipUasTsx(SipEndpoint* endpt, std::string key, std::string method, std::shared_ptr<SipTransport> tp,
              const sockaddr_in& dst);
    pj_status_t send_response(SipMsgPtr resp) override;
    void on_rx_request(pjsip_rx_data* rdata) override;

protected:
    void on_timeout_timer() override;
};
