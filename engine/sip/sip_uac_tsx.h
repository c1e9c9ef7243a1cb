// Client non-INVITE transaction (RFC 3261 17.1.2): timers E, F and K.
#pragma once

#include "engine/sip/sip_transaction.h"

class SipUacTsx : public SipTransaction {
public:
    SipUacTsx(SipEndpoint* endpt, std::string key, std::string method, std::shared_ptr<SipTransport> tp,
              const sockaddr_in& dst, std::string text, ResponseHandler handler);
    pj_status_t start();
    void on_rx_response(pjsip_rx_data* rdata) override;

protected:
    void on_retransmit_timer() override;
    void on_timeout_timer() override;

private:
    ResponseHandler handler_;
};
