// What the two client transactions (RFC 3261 17.1) share: the request is
// printed once and kept for retransmissions, start sends it and arms the
// retransmission timer (A or E, not over a reliable transport) and the
// time-out timer (B or F), the time-out reaches the handler as a 408, and a
// final answer completes either the same way.
#pragma once

#include "engine/sip/sip_transaction.h"

class SipUacTsxBase : public SipTransaction {
public:
    pj_status_t start();
    // A request that never went out ends the transaction as a 503 (RFC
    // 3261 8.1.3.1); after the final answer there is nothing to report.
    void on_transport_error(pj_status_t reason) override;

protected:
    SipUacTsxBase(SipEndpoint* endpt, std::string key, std::string method, SipTsxState first_state,
                  std::shared_ptr<SipTransport> tp, const sockaddr_in& dst, std::string text, ResponseHandler handler);
    // A completed transaction ends (timer D or K); one still waiting for its
    // final answer timed out (timer B or F).
    void on_timeout_timer() override;
    void report(int code, pjsip_rx_data* rdata);
    // A final answer arrived: Completed, the handler told, then (unless the
    // handler ended the transaction) over a reliable transport the end at
    // once, else after `linger_msec` (timer K or D) to absorb retransmissions.
    void complete(int code, pjsip_rx_data* rdata, long linger_msec);

private:
    SipTsxState first_state_;
    ResponseHandler handler_;
};
