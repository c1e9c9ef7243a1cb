#include "engine/sip/sip_uac_invite_tsx.h"

#include <osipparser2/osip_port.h>

#include "engine/sip/sip_endpoint.h"

SipUacInviteTsx::SipUacInviteTsx(SipEndpoint* endpt, std::string key, SipRequest invite,
                                 std::shared_ptr<SipTransport> tp, const sockaddr_in& dst, std::string text,
                                 ResponseHandler handler)
    : SipUacTsxBase(endpt, std::move(key), "INVITE", SipTsxState::Calling, std::move(tp), dst, std::move(text),
                    std::move(handler)),
      invite_(std::move(invite)) {}

namespace {

// A request of the INVITE's transaction (RFC 3261 9.1, 17.1.1.3): its
// Request-URI, top Via, From, Call-ID, CSeq number and Route, with `to`.
SipRequest same_transaction_request(const SipRequest& invite, const char* method, const std::string& to) {
    SipRequest req(method, invite.uri());
    if (const std::string* via = invite.get("Via")) req.add("Via", *via);
    req.add("Max-Forwards", "70");
    if (const std::string* from = invite.get("From")) req.add("From", *from);
    if (!to.empty()) req.add("To", to);
    if (const std::string* call_id = invite.get("Call-ID")) req.add("Call-ID", *call_id);
    req.add("CSeq", std::to_string(invite.cseq()) + " " + method);
    for (const std::string& route : invite.all("Route")) req.add("Route", route);
    return req;
}

std::string to_of(const SipRequest& invite) {
    const std::string* to = invite.get("To");
    return to ? *to : std::string();
}

}  // namespace

SipRequest sip_create_cancel(const SipRequest& invite) {
    return same_transaction_request(invite, "CANCEL", to_of(invite));
}

SipRequest sip_create_ack(const SipRequest& invite, const osip_message_t* resp) {
    // The answer's To, which carries the peer's tag.
    std::string to = to_of(invite);
    char* text = nullptr;
    if (resp && resp->to && osip_to_to_str(resp->to, &text) == OSIP_SUCCESS && text) {
        to = text;
        osip_free(text);
    }
    return same_transaction_request(invite, "ACK", to);
}

void SipUacInviteTsx::send_ack(const osip_message_t* resp) {
    if (ack_text_.empty()) ack_text_ = sip_create_ack(invite_, resp).print();
    transmit(ack_text_);
}

void SipUacInviteTsx::on_rx_response(pjsip_rx_data* rdata) {
    auto keep = shared_from_this();
    const int code = rdata->msg->status_code;
    if (state_ == SipTsxState::Completed) {
        if (code >= 300) send_ack(rdata->msg);  // our ACK was lost
        return;
    }
    if (state_ != SipTsxState::Calling && state_ != SipTsxState::Proceeding) return;
    status_code_ = code;
    if (code < 200) {
        cancel_timers();
        set_state(SipTsxState::Proceeding);
        report(code, rdata);
        return;
    }
    cancel_timers();
    if (code < 300) {
        // The dialog acknowledges a 2xx itself.
        set_state(SipTsxState::Terminated);
        report(code, rdata);
        return;
    }
    send_ack(rdata->msg);
    complete(code, rdata, PJSIP_TD_TIMEOUT);  // timer D
}

void SipUacInviteTsx::on_retransmit_timer() {
    if (state_ != SipTsxState::Calling) return;
    retransmit_interval_ *= 2;
    transmit(last_text_);
    schedule_retransmit(retransmit_interval_);
}
