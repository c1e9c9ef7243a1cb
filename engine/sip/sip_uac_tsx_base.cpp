#include "engine/sip/sip_uac_tsx_base.h"

#include "engine/base/pj_errno.h"
#include "engine/sip/sip_endpoint.h"

SipUacTsxBase::SipUacTsxBase(SipEndpoint* endpt, std::string key, std::string method, SipTsxState first_state,
                             std::shared_ptr<SipTransport> tp, const sockaddr_in& dst, std::string text,
                             ResponseHandler handler)
    : SipTransaction(endpt, SipRole::Uac, std::move(key), std::move(method)),
      first_state_(first_state),
      handler_(std::move(handler)) {
    tp_ = std::move(tp);
    dst_ = dst;
    last_text_ = std::move(text);
}

pj_status_t SipUacTsxBase::start() {
    set_state(first_state_);
    const pj_status_t status = transmit(last_text_);
    if (status != PJ_SUCCESS) return status;
    if (!tp_->reliable()) schedule_retransmit(retransmit_interval_);
    schedule_timeout(64 * PJSIP_T1_TIMEOUT);
    return PJ_SUCCESS;
}

void SipUacTsxBase::on_timeout_timer() {
    auto keep = shared_from_this();
    if (state_ == SipTsxState::Completed) {
        set_state(SipTsxState::Terminated);
        return;
    }
    status_code_ = 408;
    set_state(SipTsxState::Terminated);
    report(408, nullptr);
}

void SipUacTsxBase::on_transport_error(pj_status_t) {
    if (state_ == SipTsxState::Terminated) return;
    auto keep = shared_from_this();
    const bool answered = state_ == SipTsxState::Completed;
    set_state(SipTsxState::Terminated);
    if (answered) return;
    status_code_ = 503;
    report(503, nullptr);
}

void SipUacTsxBase::report(int code, pjsip_rx_data* rdata) {
    if (handler_) handler_(*this, code, rdata);
}

void SipUacTsxBase::complete(int code, pjsip_rx_data* rdata, long linger_msec) {
    set_state(SipTsxState::Completed);
    report(code, rdata);
    if (state_ != SipTsxState::Completed) return;
    if (tp_->reliable())
        set_state(SipTsxState::Terminated);
    else
        schedule_timeout(linger_msec);
}
