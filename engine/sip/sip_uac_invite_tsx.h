// Client INVITE transaction (RFC 3261 17.1.1): timers A, B and D, and the
// ACK of a non-2xx final answer.
#pragma once

#include "engine/sip/sip_request.h"
#include "engine/sip/sip_uac_tsx_base.h"

class SipUacInviteTsx : public SipUacTsxBase {
public:
    SipUacInviteTsx(SipEndpoint* endpt, std::string key, SipRequest invite, std::shared_ptr<SipTransport> tp,
                    const sockaddr_in& dst, std::string text, ResponseHandler handler);
    void on_rx_response(pjsip_rx_data* rdata) override;

protected:
    void on_retransmit_timer() override;

private:
    void send_ack(const osip_message_t* resp);
    SipRequest invite_;
    std::string ack_text_;
};

// CANCEL of `invite`, per RFC 3261 9.1.
SipRequest sip_create_cancel(const SipRequest& invite);
// ACK for a non-2xx answer to `invite`, per RFC 3261 17.1.1.3.
SipRequest sip_create_ack(const SipRequest& invite, const osip_message_t* resp);
