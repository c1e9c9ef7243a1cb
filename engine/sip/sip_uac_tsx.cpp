#include "engine/sip/sip_uac_tsx.h"

#include <algorithm>

#include "engine/sip/sip_endpoint.h"

SipUacTsx::SipUacTsx(SipEndpoint* endpt, std::string key, std::string method, std::shared_ptr<SipTransport> tp,
                     const sockaddr_in& dst, std::string text, ResponseHandler handler)
    : SipTransaction(endpt, SipRole::Uac, std::move(key), std::move(method)), handler_(std::move(handler))
{
    tp_ = std::move(tp);
    dst_ = dst;
    last_text_ = std::move(text);
}

pj_status_t SipUacTsx::start()
{
    set_state(SipTsxState::Trying);
    const pj_status_t status = transmit(last_text_);
    if (status != PJ_SUCCESS)
        return status;
    if (!tp_->reliable())
        schedule_retransmit(retransmit_interval_);
    schedule_timeout(64 * PJSIP_T1_TIMEOUT); // timer F
    return PJ_SUCCESS;
}

void SipUacTsx::on_rx_response(pjsip_rx_data* rdata)
{
    if (state_ != SipTsxState::Trying && state_ != SipTsxState::Proceeding)
        return; // retransmitted final answer: absorbed
    auto keep = shared_from_this();
    const int code = rdata->msg->status_code;
    status_code_ = code;
    if (code < 200) {
        set_state(SipTsxState::Proceeding);
        if (handler_)
            handler_(*this, code, rdata);
        return;
    }
    cancel_timers();
    set_state(SipTsxState::Completed);
    if (handler_)
        handler_(*this, code, rdata);
    if (state_ != SipTsxState::Completed)
        return;
    if (tp_->reliable())
        set_state(SipTsxState::Terminated);
    else
        schedule_timeout(PJSIP_T4_TIMEOUT); // timer K
}

void SipUacTsx::on_retransmit_timer()
{
    if (state_ == SipTsxState::Trying)
        retransmit_interval_ = std::min(2 * retransmit_interval_, PJSIP_T2_TIMEOUT);
    else if (state_ == SipTsxState::Proceeding)
        retransmit_interval_ = PJSIP_T2_TIMEOUT;
    else
        return;
    transmit(last_text_);
    schedule_retransmit(retransmit_interval_);
}

void SipUacTsx::on_timeout_timer()
{
    client_timeout(handler_);
}
