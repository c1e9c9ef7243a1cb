#include "engine/sip/sip_uas_tsx.h"
#include "engine/base/pj_errno.h"

#include "engine/sip/sip_endpoint.h"

SipUasTsx::SipUasTsx(SipEndpoint* endpt, std::string key, std::string method, std::shared_ptr<SipTransport> tp,
                     const sockaddr_in& dst)
    : SipTransaction(endpt, SipRole::Uas, std::move(key), std::move(method)) {
    tp_ = std::move(tp);
    dst_ = dst;
    state_ = SipTsxState::Trying;
}

pj_status_t SipUasTsx::send_response(SipMsgPtr resp) {
    if (!resp || (state_ != SipTsxState::Trying && state_ != SipTsxState::Proceeding)) return PJ_EINVALIDOP;
    auto keep = shared_from_this();
    status_code_ = resp->status_code;
    keep_text(sip_msg_print(resp.get()));
    const pj_status_t status = transmit(last_text_);
    if (status_code_ < 200) {
        set_state(SipTsxState::Proceeding);
        return status;
    }
    set_state(SipTsxState::Completed);
    if (tp_->reliable())
        set_state(SipTsxState::Terminated);
    else
        schedule_timeout(64 * PJSIP_T1_TIMEOUT);  // timer J
    return status;
}

void SipUasTsx::on_rx_request(pjsip_rx_data*) {
    if ((state_ == SipTsxState::Proceeding || state_ == SipTsxState::Completed) && !last_text_.empty())
        transmit(last_text_);
}

void SipUasTsx::on_timeout_timer() {
    auto keep = shared_from_this();
    set_state(SipTsxState::Terminated);
}
