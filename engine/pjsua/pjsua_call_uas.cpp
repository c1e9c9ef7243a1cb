// The called side of the INVITE session: the incoming INVITE (turned away
// 486 when the call slot is taken), its answers and its CANCEL. What is
// turned away keeps no transaction: only a call and its CANCEL do.
#include <cstdio>
#include <cstring>
#include <string>

#include <osipparser2/osip_port.h>

#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"
#include "engine/pjsua/pjsua_call_msg.h"
#include "engine/pjsua/pjsua_internal.h"
#include "engine/sip/sip_errno.h"

using namespace call_sip;

static const char* THIS_FILE = "pjsua_call.c";

// The caller can no longer be reached with our answers (RFC 3261 17.2.4):
// the call ends as a transport failure.
static void call_uas_answer_lost(SipTransaction& tsx, pj_status_t reason) {
    for (CallSlot& call : pjsua_calls.slots) {
        if (!call.in_use || call.uas_tsx.get() != &tsx || call.state == PJSIP_INV_STATE_DISCONNECTED) continue;
        PJ_LOG(3, (THIS_FILE, "Call %d: answer could not be delivered (%d)", call.index, reason));
        pjsip_event e = call_event_of("INVITE", 503, "Service Unavailable", false, nullptr, nullptr);
        call_disconnect(call, 503, "Service Unavailable", &e);
        return;
    }
}

bool call_uas_incoming_invite(pjsip_rx_data* rdata) {
    osip_message_t* msg = rdata->msg;
    SipEndpoint* endpt = pjsua_var.endpt.get();
    pjsua_acc_id acc_id = pjsua_var.default_acc;
    if (pjsua_var.ua_cfg.cb.on_acc_find_for_incoming) pjsua_var.ua_cfg.cb.on_acc_find_for_incoming(rdata, &acc_id);
    if (acc_id < 0 || acc_id >= PJSUA_MAX_ACC || !pjsua_var.acc[acc_id].acc) {
        endpt->respond_stateless(rdata, sip_msg_create_response(msg, 480));
        return true;
    }
    CallSlot* slot = call_alloc();
    if (slot == nullptr) {
        PJ_LOG(2, (THIS_FILE, "Unable to accept incoming call (too many calls)"));
        endpt->respond_stateless(rdata, sip_msg_create_response(msg, 486, "Busy Here"));
        return true;
    }
    CallSlot& call = *slot;
    call.role = PJSIP_ROLE_UAS;
    call.acc_id = acc_id;
    sockaddr_in from{};
    SipEndpoint::response_dest(rdata, &from);
    call.dialog = SipDialog::incoming(msg, sip_random_token(16), rdata->tp, from);
    // Our identity in the Contact comes from the account, not the request.
    const std::string acc_uri(pjsua_var.acc[acc_id].cfg.id.ptr ? pjsua_var.acc[acc_id].cfg.id.ptr : "",
                              pjsua_var.acc[acc_id].cfg.id.ptr ? pjsua_var.acc[acc_id].cfg.id.slen : 0);
    call.contact = make_contact(acc_id, acc_uri, call.dialog);
    call.uas_tsx = endpt->tsx_layer().create_uas(rdata);
    call.invite = sip_msg_clone(msg);
    if (!call.uas_tsx || !call.invite) {
        const bool no_room = !call.uas_tsx;
        call_release(call);
        // Only calls waiting for their answer are kept for good: the table is full of them.
        if (no_room) endpt->respond_stateless(rdata, sip_msg_create_response(msg, 503));
        return true;
    }
    osip_to_set_tag(call.invite->to, osip_strdup(call.dialog.local_tag().c_str()));
    call.uas_tsx->set_failure_handler(&call_uas_answer_lost);
    call.uas_tsx->send_response(sip_msg_create_response(msg, 100));
    call.state = PJSIP_INV_STATE_INCOMING;
    call.last_status = 100;
    call.last_status_text = "Trying";

    pjsua_media_channel_init(call.index);
    const std::string offer = body_of(msg);
    if (!offer.empty()) {
        call.offer_in_invite = true;
        if (pjsua_media_answer_offer(call.index, offer.data(), offer.size(), &call.answer) != PJ_SUCCESS ||
            pjsua_call_get_media_status(call.index) == PJSUA_CALL_MEDIA_ERROR) {
            PJ_LOG(2, (THIS_FILE, "Incoming call: no usable media in the offer"));
            call.uas_tsx->send_response(uas_response(call, 488, ""));
            pjsua_media_channel_deinit(call.index);
            call_release(call);
            return true;
        }
    }
    PJ_LOG(4, (THIS_FILE, "Incoming call %d from %s", call.index, call.dialog.remote_uri().c_str()));
    if (pjsua_var.ua_cfg.cb.on_incoming_call) pjsua_var.ua_cfg.cb.on_incoming_call(acc_id, call.index, rdata);
    return true;
}

bool call_uas_incoming_cancel(pjsip_rx_data* rdata) {
    SipEndpoint* endpt = pjsua_var.endpt.get();
    CallSlot* call = call_find(sip_msg_call_id(rdata->msg));
    if (call == nullptr || call->role != PJSIP_ROLE_UAS || !call->invite ||
        sip_msg_top_branch(call->invite.get()) != sip_msg_top_branch(rdata->msg)) {
        endpt->respond_stateless(rdata, sip_msg_create_response(rdata->msg, 481, "Call/Transaction Does Not Exist"));
        return true;
    }
    // The 200 carries the tag the INVITE's answers carry (the 487 too).
    SipMsgPtr ok = sip_msg_create_response(rdata->msg, 200);
    if (ok && ok->to) {
        osip_generic_param_t* tag = nullptr;
        if (osip_to_get_tag(ok->to, &tag) == OSIP_SUCCESS && tag) {
            osip_free(tag->gvalue);
            tag->gvalue = osip_strdup(call->dialog.local_tag().c_str());
        }
    }
    endpt->respond(rdata, std::move(ok));
    if (call->state >= PJSIP_INV_STATE_CONNECTING) return true;  // already answered: the CANCEL changes nothing
    call->uas_tsx->send_response(uas_response(*call, 487, "Request Terminated"));
    pjsip_event e = call_event_of("CANCEL", 0, "", true, rdata->msg, rdata);
    call_disconnect(*call, 487, "Request Terminated", &e);
    return true;
}

pj_status_t call_uas_answer(CallSlot& call, int code, const std::string& reason) {
    if (!call.uas_tsx) return PJ_EINVALIDOP;
    SipMsgPtr resp = uas_response(call, code, reason);
    if (!resp) return PJ_ENOMEM;
    if (code >= 200 && code < 300) {
        if (!call.offer_in_invite) pjsua_media_create_offer(call.index, &call.answer);
        set_body(resp.get(), call.answer);
    }
    const std::string text = resp->reason_phrase ? resp->reason_phrase : "";
    const pj_status_t s = call.uas_tsx->send_response(std::move(resp));
    if (s != PJ_SUCCESS) return s;
    call.last_status = code;
    call.last_status_text = text;
    pjsip_event e = call_event_of("INVITE", code, text.c_str(), false, nullptr, nullptr);
    if (code == 100) return PJ_SUCCESS;
    if (code < 200) {
        call_set_state(call, PJSIP_INV_STATE_EARLY, &e);
    } else if (code < 300) {
        call_set_state(call, PJSIP_INV_STATE_CONNECTING, &e);
        if (call.offer_in_invite && call.state == PJSIP_INV_STATE_CONNECTING) call_update_media(call);
    } else {
        call_disconnect(call, code, text, &e);
    }
    return PJ_SUCCESS;
}
