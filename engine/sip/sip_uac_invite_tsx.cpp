#include "engine/sip/sip_uac_invite_tsx.h"

#include <osipparser2/osip_port.h>

#include "engine/sip/sip_endpoint.h"

SipUacInviteTsx::SipUacInviteTsx(SipEndpoint* endpt, std::string key, SipMsgPtr invite,
                                 std::shared_ptr<SipTransport> tp, const sockaddr_in& dst, std::string text,
                                 ResponseHandler handler)
    : SipTransaction(endpt, SipRole::Uac, std::move(key), "INVITE"), invite_(std::move(invite)),
      handler_(std::move(handler))
{
    tp_ = std::move(tp);
    dst_ = dst;
    last_text_ = std::move(text);
}

pj_status_t SipUacInviteTsx::start()
{
    set_state(SipTsxState::Calling);
    const pj_status_t status = transmit(last_text_);
    if (status != PJ_SUCCESS)
        return status;
    if (!tp_->reliable())
        schedule_retransmit(retransmit_interval_); // timer A
    schedule_timeout(64 * PJSIP_T1_TIMEOUT);       // timer B
    return PJ_SUCCESS;
}

SipMsgPtr sip_create_ack(const osip_message_t* invite, const osip_message_t* resp)
{
    osip_message_t* raw = nullptr;
    if (osip_message_init(&raw) != OSIP_SUCCESS)
        return nullptr;
    SipMsgPtr ack(raw);
    osip_message_set_method(raw, osip_strdup("ACK"));
    osip_message_set_version(raw, osip_strdup("SIP/2.0"));
    osip_uri_clone(invite->req_uri, &raw->req_uri);
    osip_via_t* via = nullptr;
    if (osip_message_get_via(invite, 0, &via) >= 0 && via) {
        osip_via_t* copy = nullptr;
        osip_via_clone(via, &copy);
        osip_list_add(&raw->vias, copy, -1);
    }
    osip_from_clone(invite->from, &raw->from);
    osip_to_clone(resp->to, &raw->to);
    osip_call_id_clone(invite->call_id, &raw->call_id);
    osip_cseq_init(&raw->cseq);
    osip_cseq_set_number(raw->cseq, osip_strdup(invite->cseq->number));
    osip_cseq_set_method(raw->cseq, osip_strdup("ACK"));
    osip_list_clone(&invite->routes, &raw->routes, (int (*)(void*, void**)) & osip_route_clone);
    osip_message_set_max_forwards(raw, "70");
    return ack;
}

void SipUacInviteTsx::send_ack(const osip_message_t* resp)
{
    if (ack_text_.empty()) {
        SipMsgPtr ack = sip_create_ack(invite_.get(), resp);
        if (ack)
            ack_text_ = sip_msg_print(ack.get());
    }
    if (!ack_text_.empty())
        transmit(ack_text_);
}

void SipUacInviteTsx::on_rx_response(pjsip_rx_data* rdata)
{
    auto keep = shared_from_this();
    const int code = rdata->msg->status_code;
    if (state_ == SipTsxState::Completed) {
        if (code >= 300)
            send_ack(rdata->msg); // our ACK was lost
        return;
    }
    if (state_ != SipTsxState::Calling && state_ != SipTsxState::Proceeding)
        return;
    status_code_ = code;
    if (code < 200) {
        cancel_timers();
        set_state(SipTsxState::Proceeding);
        if (handler_)
            handler_(*this, code, rdata);
        return;
    }
    cancel_timers();
    if (code < 300) {
        // The dialog acknowledges a 2xx itself.
        set_state(SipTsxState::Terminated);
        if (handler_)
            handler_(*this, code, rdata);
        return;
    }
    send_ack(rdata->msg);
    set_state(SipTsxState::Completed);
    if (handler_)
        handler_(*this, code, rdata);
    if (state_ != SipTsxState::Completed)
        return;
    if (tp_->reliable())
        set_state(SipTsxState::Terminated);
    else
        schedule_timeout(PJSIP_TD_TIMEOUT); // timer D
}

void SipUacInviteTsx::on_retransmit_timer()
{
    if (state_ != SipTsxState::Calling)
        return;
    retransmit_interval_ *= 2;
    transmit(last_text_);
    schedule_retransmit(retransmit_interval_);
}

void SipUacInviteTsx::on_timeout_timer()
{
    client_timeout(handler_);
}
