#include "engine/sip/sip_uac_tsx.h"

#include <algorithm>

#include "engine/sip/sip_endpoint.h"

SipUacTsx::SipUacTsx(SipEndpoint* endpt, std::string key, std::string method, std::shared_ptr<SipTransport> tp,
                     const sockaddr_in& dst, std::string text, ResponseHandler handler)
    : SipUacTsxBase(endpt, std::move(key), std::move(method), SipTsxState::Trying, std::move(tp), dst, std::move(text),
                    std::move(handler)) {}

void SipUacTsx::on_rx_response(pjsip_rx_data* rdata) {
    if (state_ != SipTsxState::Trying && state_ != SipTsxState::Proceeding)
        return;  // retransmitted final answer: absorbed
    auto keep = shared_from_this();
    const int code = rdata->msg->status_code;
    status_code_ = code;
    if (code < 200) {
        set_state(SipTsxState::Proceeding);
        report(code, rdata);
        return;
    }
    cancel_timers();
    complete(code, rdata, PJSIP_T4_TIMEOUT);  // timer K
}

void SipUacTsx::on_retransmit_timer() {
    if (state_ == SipTsxState::Trying)
        retransmit_interval_ = std::min(2 * retransmit_interval_, PJSIP_T2_TIMEOUT);
    else if (state_ == SipTsxState::Proceeding)
        retransmit_interval_ = PJSIP_T2_TIMEOUT;
    else
        return;
    transmit(last_text_);
    schedule_retransmit(retransmit_interval_);
}
