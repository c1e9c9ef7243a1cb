#include "engine/sip/sip_uas_invite_tsx.h"
#include "engine/base/pj_errno.h"

#include <algorithm>

#include "engine/sip/sip_endpoint.h"

SipUasInviteTsx::SipUasInviteTsx(SipEndpoint* endpt, std::string key, std::shared_ptr<SipTransport> tp,
                                 const sockaddr_in& dst)
    : SipTransaction(endpt, SipRole::Uas, std::move(key), "INVITE") {
    tp_ = std::move(tp);
    dst_ = dst;
    state_ = SipTsxState::Proceeding;
}

pj_status_t SipUasInviteTsx::send_response(SipMsgPtr resp) {
    if (!resp || state_ != SipTsxState::Proceeding) return PJ_EINVALIDOP;
    auto keep = shared_from_this();
    status_code_ = resp->status_code;
    keep_text(sip_msg_print(resp.get()));
    const pj_status_t status = transmit(last_text_);
    if (status_code_ < 200) return status;
    if (status_code_ < 300) {
        // The dialog takes over retransmitting a 2xx.
        set_state(SipTsxState::Terminated);
        return status;
    }
    set_state(SipTsxState::Completed);
    if (!tp_->reliable()) schedule_retransmit(retransmit_interval_);  // timer G
    schedule_timeout(64 * PJSIP_T1_TIMEOUT);                          // timer H
    return status;
}

void SipUasInviteTsx::on_rx_request(pjsip_rx_data* rdata) {
    auto keep = shared_from_this();
    const std::string method = rdata->msg->sip_method ? rdata->msg->sip_method : "";
    if (method == "ACK") {
        if (state_ != SipTsxState::Completed) return;
        cancel_timers();
        set_state(SipTsxState::Confirmed);
        if (tp_->reliable())
            set_state(SipTsxState::Terminated);
        else
            schedule_timeout(PJSIP_T4_TIMEOUT);  // timer I
        return;
    }
    if (!last_text_.empty() && (state_ == SipTsxState::Proceeding || state_ == SipTsxState::Completed))
        transmit(last_text_);
}

void SipUasInviteTsx::on_retransmit_timer() {
    if (state_ != SipTsxState::Completed) return;
    retransmit_interval_ = std::min(2 * retransmit_interval_, PJSIP_T2_TIMEOUT);
    transmit(last_text_);
    schedule_retransmit(retransmit_interval_);
}

void SipUasInviteTsx::on_timeout_timer() {
    auto keep = shared_from_this();
    set_state(SipTsxState::Terminated);  // timer H (no ACK) or I
}
