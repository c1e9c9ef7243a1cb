#include "engine/pjsua/pjsua_call_msg.h"

#include <cstdio>
#include <cstring>

#include <osipparser2/osip_port.h>

#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"
#include "engine/pjsua/pjsua_internal.h"
#include "engine/sip/sip_errno.h"

static const char* THIS_FILE = "pjsua_call.c";

namespace call_sip {

namespace {

void ignore_answer(SipTransaction&, int, pjsip_rx_data*) {}

}  // namespace

std::string uri_user(const std::string& uri) {
    const size_t colon = uri.find(':');
    const size_t at = uri.find('@');
    if (colon == std::string::npos || at == std::string::npos || at < colon) return {};
    return uri.substr(colon + 1, at - colon - 1);
}

std::string make_contact(pjsua_acc_id acc_id, const std::string& identity_uri, const SipDialog& dialog) {
    const std::string user = uri_user(identity_uri);
    const auto& tp = dialog.transport();
    std::string hostport = tp->published_hostport(dialog.first_hop());
    // The address the registrar saw us at, when the account rewrote it.
    if (acc_id >= 0 && acc_id < PJSUA_MAX_ACC && pjsua_var.acc[acc_id].acc &&
        pjsua_var.acc[acc_id].acc->transport() == tp) {
        const std::string registered = pjsua_var.acc[acc_id].acc->contact_hostport();
        if (!registered.empty()) hostport = registered;
    }
    return "<sip:" + (user.empty() ? std::string() : user + "@") + hostport + ">";
}

void finish(SipRequest& req, const std::string& body, const char* type) {
    req.add("User-Agent", pjsua_var.user_agent);
    if (!body.empty()) req.set_body(type, body);
}

SipRequest dialog_request(const CallSlot& call, const char* method, unsigned cseq) {
    SipRequest req = call.dialog.make_request(method, cseq);
    finish(req, "");
    return req;
}

namespace {

void send_with_auth(std::shared_ptr<SipTransport> tp, const sockaddr_in& dst, SipRequest req,
                    std::vector<SipCredential> creds, bool retried, SipTransaction::ResponseHandler handler,
                    pj_status_t* status) {
    auto tsx = pjsua_var.endpt->tsx_layer().send_request(
        req, tp, dst,
        [tp, dst, req, creds, retried, handler](SipTransaction& t, int code, pjsip_rx_data* rdata) mutable {
            if ((code == 401 || code == 407) && rdata && !retried) {
                if (sip_auth_answer_challenge(req, rdata->msg, creds)) {
                    pj_status_t s = PJ_SUCCESS;
                    send_with_auth(tp, dst, std::move(req), std::move(creds), true, std::move(handler), &s);
                    if (s == PJ_SUCCESS) return;
                }
            }
            if (handler) handler(t, code, rdata);
        },
        status);
    if (!tsx && *status == PJ_SUCCESS) *status = PJSIP_ETPNOTAVAIL;
}

}  // namespace

pj_status_t send_in_tsx(CallSlot& call, SipRequest req, const sockaddr_in& dst,
                        SipTransaction::ResponseHandler handler) {
    std::vector<SipCredential> creds;
    if (call.acc_id >= 0 && call.acc_id < PJSUA_MAX_ACC && pjsua_var.acc[call.acc_id].acc)
        creds = pjsua_var.acc[call.acc_id].acc->settings().creds;
    pj_status_t status = PJ_SUCCESS;
    send_with_auth(call.dialog.transport(), dst, std::move(req), std::move(creds), false, std::move(handler), &status);
    return status;
}

void send_bye(CallSlot& call, const std::vector<std::pair<std::string, std::string>>& headers) {
    // A caller that named no Contact (RFC 2543) gave no target to reach it
    // inside the dialog: the call ends here without a BYE.
    if (call.role == PJSIP_ROLE_UAS && call.invite && osip_list_size(&call.invite->contacts) == 0) {
        PJ_LOG(3, (THIS_FILE, "Call %d: the caller gave no Contact; no BYE is sent", call.index));
        return;
    }
    SipRequest bye = dialog_request(call, "BYE", call.dialog.next_local_cseq());
    for (const auto& h : headers) bye.add(h.first, h.second);
    const pj_status_t s = send_in_tsx(call, std::move(bye), call.dialog.request_hop(), &ignore_answer);
    if (s != PJ_SUCCESS) PJ_LOG(2, (THIS_FILE, "Call %d: unable to send BYE: %d", call.index, s));
}

std::string body_of(const osip_message_t* msg) {
    osip_body_t* body = nullptr;
    if (osip_message_get_body(msg, 0, &body) >= 0 && body && body->body && body->length > 0)
        return std::string(body->body, body->length);
    return {};
}

std::string content_type_of(const osip_message_t* msg) {
    if (!msg->content_type || !msg->content_type->type) return {};
    std::string t = msg->content_type->type;
    if (msg->content_type->subtype) t += std::string("/") + msg->content_type->subtype;
    return t;
}

void set_body(osip_message_t* msg, const std::string& body, const char* type) {
    if (body.empty()) return;
    osip_message_set_body(msg, body.data(), body.size());
    osip_message_set_content_type(msg, type);
}

SipMsgPtr uas_response(CallSlot& call, int code, const std::string& reason) {
    SipMsgPtr resp = sip_msg_create_response(call.invite.get(), code, reason.empty() ? nullptr : reason.c_str());
    if (resp && code > 100 && code < 300) osip_message_set_contact(resp.get(), call.contact.c_str());
    return resp;
}

}  // namespace call_sip
