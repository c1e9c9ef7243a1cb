// The calling side of the INVITE session: the INVITE and its answers,
// authentication, redirection, CANCEL (held back until a provisional answer)
// and the ACK of a 2xx.
#include <cstdio>
#include <cstring>
#include <string>

#include <osipparser2/osip_port.h>

#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"
#include "engine/pjsua/pjsua_call_msg.h"
#include "engine/pjsua/pjsua_internal.h"
#include "engine/sip/sip_errno.h"
#include "engine/sip/sip_auth.h"
#include "engine/sip/sip_request_check.h"
#include "engine/sip/sip_uac_invite_tsx.h"
#include "engine/sip/sip_uri.h"

using namespace call_sip;

static const char* THIS_FILE = "pjsua_call.c";

namespace {

constexpr int kMaxRedirects = 5;

void ignore_answer(SipTransaction&, int, pjsip_rx_data*) {}

// 64*T1 after the CANCEL without a final answer to the INVITE (a peer that
// answers the CANCEL but never sends its 487): the INVITE transaction and
// the call end here, so the call slot is free for the next call.
void on_cancel_timeout(pj_timer_heap_t*, pj_timer_entry* entry) {
    auto* call = static_cast<CallSlot*>(entry->user_data);
    if (!call->in_use || static_cast<int>(call->generation) != entry->id || call->state >= PJSIP_INV_STATE_CONNECTING)
        return;
    PJ_LOG(3, (THIS_FILE, "Call %d: no final answer after CANCEL; ending the call", call->index));
    if (call->invite_tsx) call->invite_tsx->terminate();
    pjsip_event e = call_event_of("INVITE", 408, "Request Timeout", false, nullptr, nullptr);
    e.type = PJSIP_EVENT_TIMER;
    call_disconnect(*call, 408, "Request Timeout", &e);
}

void send_cancel(CallSlot& call) {
    if (call.cancel_sent || call.uac_invite.method().empty()) return;
    // To the same address as the INVITE.
    SipRequest cancel = sip_create_cancel(call.uac_invite);
    finish(cancel, "");
    call.cancel_sent = true;
    // Armed before the CANCEL leaves, so the 64*T1 count starts no later
    // than the peer can see it.
    pj_timer_entry_init(&call.cancel_timer, static_cast<int>(call.generation), &call, &on_cancel_timeout);
    pjsua_var.endpt->cancel_timer(&call.cancel_timer);
    pjsua_var.endpt->schedule_timer(&call.cancel_timer, 64 * PJSIP_T1_TIMEOUT);
    pj_status_t s = PJ_SUCCESS;
    if (!pjsua_var.endpt->tsx_layer().send_request(cancel, call.dialog.transport(), call.dialog.first_hop(),
                                                   &ignore_answer, &s))
        PJ_LOG(2, (THIS_FILE, "Call %d: unable to send CANCEL: %d", call.index, s));
}

void on_invite_answer(int index, unsigned long generation, SipTransaction& tsx, int code, pjsip_rx_data* rdata);

pj_status_t send_invite(CallSlot& call) {
    call.provisional_seen = false;
    call.cancel_sent = false;
    pj_status_t status = PJ_SUCCESS;
    const int index = call.index;
    const unsigned long gen = call.generation;
    call.invite_tsx = pjsua_var.endpt->tsx_layer().send_request(
        call.uac_invite, call.dialog.transport(), call.dialog.first_hop(),
        [index, gen](SipTransaction& t, int code, pjsip_rx_data* rdata) {
            on_invite_answer(index, gen, t, code, rdata);
        },
        &status);
    if (!call.invite_tsx && status == PJ_SUCCESS) status = PJSIP_ETPNOTAVAIL;
    return status;
}

// A new INVITE to the call's target (first one, or after a redirection).
pj_status_t send_new_invite(CallSlot& call) {
    SipRequest inv = call.dialog.make_request("INVITE", call.dialog.local_cseq());
    inv.add("Contact", call.contact);
    inv.add("Allow", pjsua_var.endpt->allow);
    // What is advertised is what a Require may name.
    inv.add("Supported", SIP_SUPPORTED_EXTENSIONS);
    finish(inv, call.offer);
    call.uac_invite = std::move(inv);
    return send_invite(call);
}

void send_ack_2xx(CallSlot& call, unsigned cseq) {
    if (call.ack_text.empty()) call.ack_text = dialog_request(call, "ACK", cseq).print();
    call.dialog.transport()->send(call.ack_text.data(), call.ack_text.size(), call.dialog.request_hop());
}

// The caller gave up on the call: a CANCEL waits for a provisional answer
// or has been sent.
bool cancel_pending_or_sent(const CallSlot& call) {
    return call.cancel_pending || call.cancel_sent;
}

// One answer to the call's INVITE, as the handlers of its classes see it.
struct InviteAnswer {
    int code;
    std::string reason;
    const osip_message_t* msg;
    pjsip_event event;
};

// 1xx: the held CANCEL may leave; an answer with a tag starts the early
// dialog, and its SDP the early media.
void on_provisional(CallSlot& call, InviteAnswer& a) {
    // Any provisional answer, a 100 too, allows the CANCEL (RFC 3261 9.1).
    call.provisional_seen = true;
    if (call.cancel_pending) {
        call.cancel_pending = false;
        send_cancel(call);
    }
    if (a.code == 100) return;
    if (!sip_msg_to_tag(a.msg).empty() && call.dialog.remote_tag().empty()) call.dialog.take_answer(a.msg);
    call.last_status = a.code;
    call.last_status_text = a.reason;
    const std::string sdp = body_of(a.msg);
    if (!sdp.empty() && !call.media_active && !cancel_pending_or_sent(call) &&
        pjsua_media_apply_answer(call.index, sdp.data(), sdp.size()) == PJ_SUCCESS)
        call_update_media(call);
    call_set_state(call, PJSIP_INV_STATE_EARLY, &a.event);
}

// 2xx after the caller gave up: confirmed and ended at once.
void end_answered_after_cancel(CallSlot& call, InviteAnswer& a, unsigned cseq) {
    send_ack_2xx(call, cseq);
    send_bye(call);
    call_disconnect(call, a.code, a.reason, &a.event);
}

// 2xx: the dialog is confirmed with the answer's media, or ended when the
// answer has none the call can use.
void on_success(CallSlot& call, InviteAnswer& a) {
    call.dialog.take_answer(a.msg);
    call.invite_tsx.reset();
    pjsua_var.endpt->cancel_timer(&call.cancel_timer);
    call.last_status = a.code;
    call.last_status_text = a.reason;
    const unsigned cseq = static_cast<unsigned>(std::atoi(a.msg->cseq->number));
    if (cancel_pending_or_sent(call)) return end_answered_after_cancel(call, a, cseq);
    call_set_state(call, PJSIP_INV_STATE_CONNECTING, &a.event);
    if (call.state != PJSIP_INV_STATE_CONNECTING) return;  // the handler ended the call
    const std::string sdp = body_of(a.msg);
    bool media_ok = call.media_active;
    if (!sdp.empty()) {
        media_ok = pjsua_media_apply_answer(call.index, sdp.data(), sdp.size()) == PJ_SUCCESS;
        if (media_ok) call_update_media(call);
    }
    send_ack_2xx(call, cseq);
    if (!media_ok) {
        PJ_LOG(2, (THIS_FILE, "Call %d: no usable media in the answer; ending the call", call.index));
        send_bye(call);
        call_disconnect(call, 488, "Not Acceptable Here", &a.event);
        return;
    }
    pjsip_event ack = call_event_of("INVITE", a.code, a.reason.c_str(), false, nullptr, nullptr);
    ack.type = PJSIP_EVENT_TX_MSG;
    call_set_state(call, PJSIP_INV_STATE_CONFIRMED, &ack);
}

// 401/407: the INVITE again with the account's credentials, once; false
// when it was not sent.
bool retried_with_credentials(CallSlot& call, const InviteAnswer& a) {
    if (call.auth_tried || cancel_pending_or_sent(call)) return false;
    call.auth_tried = true;
    const auto& creds = pjsua_var.acc[call.acc_id].acc->settings().creds;
    if (!sip_auth_answer_challenge(call.uac_invite, a.msg, creds)) return false;
    call.dialog.set_local_cseq(call.uac_invite.cseq());
    return send_invite(call) == PJ_SUCCESS;
}

// 3xx: a new INVITE to the Contact, when the application accepts it; false
// when none was sent.
bool followed_redirection(CallSlot& call, InviteAnswer& a) {
    if (cancel_pending_or_sent(call) || call.redirects >= kMaxRedirects) return false;
    const std::string target = sip_msg_contact_uri(a.msg);
    std::string host;
    int port = 0;
    if (target.empty() || !sip_uri_ok(target, &host, &port)) return false;
    pjsip_uri uri{target.c_str()};
    int op = PJSIP_REDIRECT_ACCEPT_REPLACE;
    if (pjsua_var.ua_cfg.cb.on_call_redirected) op = pjsua_var.ua_cfg.cb.on_call_redirected(call.index, &uri, &a.event);
    if (port <= 0 || port > 65535) return false;
    // A name is not looked up here, on the worker: the new INVITE goes by
    // the first hop, which routes it on.
    sockaddr_in hop{};
    if (!sip_resolve_numeric(host, port, &hop)) hop = call.dialog.first_hop();
    if (op != PJSIP_REDIRECT_ACCEPT && op != PJSIP_REDIRECT_ACCEPT_REPLACE) return false;
    ++call.redirects;
    call.dialog.retarget(target, op == PJSIP_REDIRECT_ACCEPT_REPLACE ? target : call.dialog.remote_uri(), hop);
    call.dialog.next_local_cseq();
    return send_new_invite(call) == PJ_SUCCESS;
}

// An answer to the INVITE, dispatched by its class; whatever is not taken
// up ends the call with the answer's code.
void on_invite_answer(int index, unsigned long generation, SipTransaction&, int code, pjsip_rx_data* rdata) {
    if (index < 0 || index >= PJSUA_MAX_CALLS) return;
    CallSlot& call = pjsua_calls.slots[index];
    if (!call.in_use || call.generation != generation || call.state == PJSIP_INV_STATE_DISCONNECTED) return;
    const osip_message_t* msg = rdata ? rdata->msg : nullptr;
    const char* phrase = msg && msg->reason_phrase ? msg->reason_phrase : osip_message_get_reason(code);
    InviteAnswer a{code, phrase ? phrase : "", msg, {}};
    a.event = call_event_of("INVITE", code, a.reason.c_str(), msg != nullptr, msg, rdata);
    if (!msg) return call_disconnect(call, code, a.reason, &a.event);
    if (code < 200) return on_provisional(call, a);
    if (code < 300) return on_success(call, a);
    if ((code == 401 || code == 407) && retried_with_credentials(call, a)) return;
    if (code < 400 && followed_redirection(call, a)) return;
    call_disconnect(call, code, a.reason, &a.event);
}

}  // namespace

pj_status_t call_uac_start(CallSlot& call, pjsua_acc_id acc_id, const std::string& uri, const sockaddr_in* hop) {
    if (!sip_uri_ok(uri, nullptr, nullptr)) return PJSIP_EINVALIDURI;
    const auto& slot = pjsua_var.acc[acc_id];
    std::shared_ptr<SipTransport> tp = slot.acc->transport();
    if (!tp) return PJSIP_ETPNOTAVAIL;
    if (hop == nullptr) return PJSIP_EINVALIDURI;
    call.role = PJSIP_ROLE_UAC;
    call.acc_id = acc_id;
    const std::string identity(slot.cfg.id.ptr ? slot.cfg.id.ptr : "", slot.cfg.id.ptr ? slot.cfg.id.slen : 0);
    call.dialog = SipDialog::outgoing(sip_random_token(32), identity, sip_random_token(16), uri, std::move(tp), *hop);
    call.contact = make_contact(acc_id, identity, call.dialog);
    pj_status_t status = pjsua_media_channel_init(call.index);
    if (status == PJ_SUCCESS) status = pjsua_media_create_offer(call.index, &call.offer);
    if (status != PJ_SUCCESS) return status;
    status = send_new_invite(call);
    if (status != PJ_SUCCESS) return status;
    pjsip_event e = call_event_of("INVITE", 0, "", false, nullptr, nullptr);
    e.type = PJSIP_EVENT_TX_MSG;
    if (!call.offer.empty()) {
        e.has_body = true;
        e.body = call.offer.c_str();
        e.body_len = static_cast<long>(call.offer.size());
    }
    call_set_state(call, PJSIP_INV_STATE_CALLING, &e);
    return PJ_SUCCESS;
}

pj_status_t call_end(CallSlot& call, int code, const std::string& reason,
                     const std::vector<std::pair<std::string, std::string>>& headers) {
    switch (call.state) {
    case PJSIP_INV_STATE_NULL:
    case PJSIP_INV_STATE_CALLING:
    case PJSIP_INV_STATE_EARLY:
        if (call.role == PJSIP_ROLE_UAC) {
            // A CANCEL may only follow a provisional answer (RFC 3261 9.1).
            if (call.provisional_seen)
                send_cancel(call);
            else
                call.cancel_pending = true;
            return PJ_SUCCESS;
        }
        [[fallthrough]];
    case PJSIP_INV_STATE_INCOMING:
        if (call.role == PJSIP_ROLE_UAS)
            return call_uas_answer(call, code >= 300 ? code : 603, code >= 300 ? reason : "Decline");
        return PJ_SUCCESS;
    case PJSIP_INV_STATE_CONNECTING:
    case PJSIP_INV_STATE_CONFIRMED: {
        send_bye(call, headers);
        pjsip_event e = call_event_of("BYE", 0, "", false, nullptr, nullptr);
        e.type = PJSIP_EVENT_TX_MSG;
        call_disconnect(call, call.last_status ? call.last_status : 200,
                        call.last_status_text.empty() ? "Normal call clearing" : call.last_status_text, &e);
        return PJ_SUCCESS;
    }
    case PJSIP_INV_STATE_DISCONNECTED:
        break;
    }
    return PJ_SUCCESS;
}
