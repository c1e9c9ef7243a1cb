// Client non-INVITE transaction (RFC 3261 17.1.2): timers E, F and K.
#pragma once

#include "engine/sip/sip_uac_tsx_base.h"

class SipUacTsx : public SipUacTsxBase {
public:
    SipUacTsx(SipEndpoint* endpt, std::string key, std::string method, std::shared_ptr<SipTransport> tp,
              const sockaddr_in& dst, std::string text, ResponseHandler handler);
    void on_rx_response(pjsip_rx_data* rdata) override;

protected:
    void on_retransmit_timer() override;
};
