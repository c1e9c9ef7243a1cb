// Requests inside a call (ACK, BYE, re-INVITE, UPDATE, INFO, OPTIONS,
// CANCEL), the screening of requests that name a dialog,
// and the dispatch of everything the call module receives.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <osipparser2/osip_port.h>

#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"
#include "engine/pjsua/pjsua_call_msg.h"
#include "engine/pjsua/pjsua_internal.h"
#include "engine/sip/sip_errno.h"
#include "engine/sip/sip_uri.h"

using namespace call_sip;

static const char* THIS_FILE = "pjsua_call.c";

namespace {

// Answers an offer inside the dialog (re-INVITE or UPDATE) with the current
// media; without an offer our current SDP goes back as the answer.
void answer_in_dialog(CallSlot& call, pjsip_rx_data* rdata) {
    const std::string offer = body_of(rdata->msg);
    std::string sdp;
    pj_status_t s = PJ_SUCCESS;
    if (offer.empty() && std::strcmp(rdata->msg->sip_method, "UPDATE") == 0) {
        // An UPDATE without an offer only refreshes the session.
        SipMsgPtr resp = sip_msg_create_response(rdata->msg, 200);
        osip_message_set_contact(resp.get(), call.contact.c_str());
        pjsua_var.endpt->respond(rdata, std::move(resp));
        return;
    }
    if (!offer.empty())
        s = pjsua_media_answer_offer(call.index, offer.data(), offer.size(), &sdp);
    else
        s = pjsua_media_create_offer(call.index, &sdp);
    if (s != PJ_SUCCESS) {
        pjsua_var.endpt->respond(rdata, sip_msg_create_response(rdata->msg, 488));
        return;
    }
    SipMsgPtr resp = sip_msg_create_response(rdata->msg, 200);
    osip_message_set_contact(resp.get(), call.contact.c_str());
    set_body(resp.get(), sdp);
    pjsua_var.endpt->respond(rdata, std::move(resp));
    if (!offer.empty()) call_update_media(call);
}

// A request names a dialog with its To tag; BYE, UPDATE and INFO live only
// inside one, so without a tag they name one that cannot exist.
bool names_dialog(const osip_message_t* msg, const std::string& method) {
    return !sip_msg_to_tag(msg).empty() || method == "BYE" || method == "UPDATE" || method == "INFO";
}

// RFC 3261 12.2.2: a request that names a dialog but matches none is
// refused with 481, whatever its method; one whose CSeq is lower than the
// peer's last is refused with 500. An ACK is never answered. Returns the
// call the request may go on to, or null when it was refused.
CallSlot* screen_in_dialog_request(pjsip_rx_data* rdata) {
    osip_message_t* msg = rdata->msg;
    const bool ack = std::strcmp(msg->sip_method, "ACK") == 0;
    CallSlot* call = call_find_dialog(msg);
    const int refusal = call ? call->dialog.take_remote_cseq(msg) : 481;
    if (refusal == 0) return call;
    if (ack) return nullptr;
    // No dialog, nothing to keep: a retransmission is refused again.
    if (refusal == 481)
        pjsua_var.endpt->respond_stateless(rdata, sip_msg_create_response(msg, 481, "Call/Transaction Does Not Exist"));
    else
        pjsua_var.endpt->respond(rdata, sip_msg_create_response(msg, refusal));
    return nullptr;
}

bool in_dialog_request(pjsip_rx_data* rdata) {
    SipEndpoint* endpt = pjsua_var.endpt.get();
    osip_message_t* msg = rdata->msg;
    const std::string method = msg->sip_method;
    CallSlot* call = screen_in_dialog_request(rdata);
    if (call == nullptr) return true;
    if (method == "ACK") {
        if (call->role == PJSIP_ROLE_UAS && call->state == PJSIP_INV_STATE_CONNECTING) {
            const std::string sdp = body_of(msg);
            if (!call->offer_in_invite && !sdp.empty() &&
                pjsua_media_apply_answer(call->index, sdp.data(), sdp.size()) == PJ_SUCCESS)
                call_update_media(*call);
            pjsip_event e = call_event_of("ACK", 0, "", true, msg, rdata);
            call_set_state(*call, PJSIP_INV_STATE_CONFIRMED, &e);
        }
        return true;
    }
    if (method == "BYE") {
        endpt->respond(rdata, sip_msg_create_response(msg, 200));
        pjsip_event e = call_event_of("BYE", 0, "", true, msg, rdata);
        call_disconnect(*call, 200, "Normal call clearing", &e);
        return true;
    }
    if (method == "INVITE" || method == "UPDATE") {
        if (call->state != PJSIP_INV_STATE_CONFIRMED && method == "INVITE") {
            endpt->respond(rdata, sip_msg_create_response(msg, 491, "Request Pending"));
            return true;
        }
        answer_in_dialog(*call, rdata);
        return true;
    }
    if (method == "INFO") {
        // The handler answers what it knows (DTMF relay); any other INFO is
        // taken as it is (RFC 2976), since Allow names INFO.
        int answer = 0;
        const std::string type = content_type_of(msg);
        pjsip_event e = call_event_of("INFO", 0, "", true, msg, rdata);
        e.content_type = type.c_str();
        e.answer_code = &answer;
        if (pjsua_var.ua_cfg.cb.on_call_tsx_state) pjsua_var.ua_cfg.cb.on_call_tsx_state(call->index, nullptr, &e);
        if (answer < 200 || answer > 699) answer = 200;
        endpt->respond(rdata, sip_msg_create_response(msg, answer));
        return true;
    }
    if (method == "OPTIONS") {
        SipMsgPtr resp = sip_msg_create_response(msg, 200);
        osip_message_set_allow(resp.get(), endpt->allow.c_str());
        endpt->respond(rdata, std::move(resp));
        return true;
    }
    if (method == "CANCEL") {
        // Requests inside the dialog are answered at once: none is left to cancel.
        endpt->respond(rdata, sip_msg_create_response(msg, 481, "Call/Transaction Does Not Exist"));
        return true;
    }
    return false;  // the default handler answers the rest
}

void ignore_answer(SipTransaction&, int, pjsip_rx_data*) {}

// RFC 3261 13.2.2.4: a 2xx with another To tag made a dialog of its own. It
// is acknowledged on that dialog (its tag, its Contact as target, its route
// set) and, as the call keeps only its first dialog, ended with a BYE.
void acknowledge_and_end_fork(CallSlot& call, const osip_message_t* msg, const std::string& tag) {
    const auto known = call.forked.find(tag);
    if (known != call.forked.end()) {
        call.dialog.transport()->send(known->second.ack_text.data(), known->second.ack_text.size(), known->second.hop);
        return;
    }
    // From the INVITE as it left, so an answer without Contact or
    // Record-Route borrows nothing from the first branch.
    SipDialog fork = call.dialog;
    fork.retarget(call.uac_invite.uri(), call.dialog.remote_uri(), call.dialog.first_hop());
    fork.take_answer(msg);
    const unsigned cseq = static_cast<unsigned>(std::strtoul(msg->cseq->number ? msg->cseq->number : "", nullptr, 10));
    SipRequest ack = fork.make_request("ACK", cseq);
    finish(ack, "");
    CallSlot::ForkedDialog& kept = call.forked[tag];
    kept.ack_text = ack.print();
    kept.hop = fork.request_hop();
    call.dialog.transport()->send(kept.ack_text.data(), kept.ack_text.size(), kept.hop);
    PJ_LOG(3, (THIS_FILE, "Call %d: a further answer came from another branch; ending its dialog", call.index));
    fork.set_local_cseq(cseq);
    SipRequest bye = fork.make_request("BYE", fork.next_local_cseq());
    finish(bye, "");
    if (send_in_tsx(call, std::move(bye), kept.hop, &ignore_answer) != PJ_SUCCESS)
        PJ_LOG(2, (THIS_FILE, "Call %d: unable to send BYE to the other branch", call.index));
}

}  // namespace

bool call_on_rx_request(pjsip_rx_data* rdata) {
    osip_message_t* msg = rdata->msg;
    const std::string method = msg->sip_method ? msg->sip_method : "";
    if (names_dialog(msg, method)) return in_dialog_request(rdata);
    if (method == "INVITE") return call_uas_incoming_invite(rdata);
    if (method == "CANCEL") return call_uas_incoming_cancel(rdata);
    return false;
}

bool call_on_rx_response(pjsip_rx_data* rdata) {
    osip_message_t* msg = rdata->msg;
    // A 2xx of our INVITE after the first: the ACK went missing, or a
    // forking proxy passed on another branch's answer.
    if (msg->status_code < 200 || msg->status_code >= 300 || sip_msg_method(msg) != "INVITE") return false;
    CallSlot* call = call_find(sip_msg_call_id(msg));
    if (call == nullptr || call->role != PJSIP_ROLE_UAC || call->ack_text.empty()) return false;
    const std::string tag = sip_msg_to_tag(msg);
    if (tag.empty() || tag == call->dialog.remote_tag()) {
        call->dialog.transport()->send(call->ack_text.data(), call->ack_text.size(), call->dialog.request_hop());
        return true;
    }
    acknowledge_and_end_fork(*call, msg, tag);
    return true;
}
