// The INVITE session of a call: requests and answers of both sides, as RFC
// 3261 has them, reduced to what this phone needs (one media stream, no
// route set: every request of a call goes to the hop the dialog began with,
// the service's SIP server).
#include <cstdio>
#include <cstring>
#include <string>

#include <osipparser2/osip_port.h>

#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"
#include "engine/config/app_config.h"
#include "engine/pjsua/pjsua_call_internal.h"
#include "engine/pjsua/pjsua_internal.h"
#include "engine/sip/sip_auth.h"
#include "engine/sip/sip_errno.h"

static const char* THIS_FILE = "pjsua_call.c";

namespace {

constexpr int kMaxRedirects = 5;

std::string osip_text(char* s)
{
    std::string out = s ? s : "";
    osip_free(s);
    return out;
}

// A SIP URI with a host, and nothing that could end a header line.
bool uri_ok(const std::string& uri, std::string* host, int* port)
{
    if (uri.empty() || uri.size() > 255)
        return false;
    for (unsigned char ch : uri)
        if (ch <= 0x20 || ch >= 0x7f || ch == '<' || ch == '>' || ch == '"')
            return false;
    osip_uri_t* parsed = nullptr;
    if (osip_uri_init(&parsed) != OSIP_SUCCESS)
        return false;
    const bool ok = osip_uri_parse(parsed, uri.c_str()) == OSIP_SUCCESS && parsed->scheme && parsed->host
                    && parsed->host[0] != '\0' && osip_strcasecmp(parsed->scheme, "sip") == 0;
    if (ok && host)
        *host = parsed->host;
    if (ok && port)
        *port = parsed->port && parsed->port[0] ? std::atoi(parsed->port) : 5060;
    osip_uri_free(parsed);
    return ok;
}

std::string uri_user(const std::string& uri)
{
    const size_t colon = uri.find(':');
    const size_t at = uri.find('@');
    if (colon == std::string::npos || at == std::string::npos || at < colon)
        return {};
    return uri.substr(colon + 1, at - colon - 1);
}

std::string make_contact(const CallSlot& call)
{
    const std::string user = uri_user(call.local_uri);
    const std::string hostport = call.tp->published_host(call.next_hop) + ":" + std::to_string(call.tp->local_port());
    return "<sip:" + (user.empty() ? std::string() : user + "@") + hostport + ">";
}

std::string via_line(const CallSlot& call, const std::string& branch)
{
    return "Via: SIP/2.0/" + std::string(call.tp->type_name()) + " " + call.tp->published_host(call.next_hop) + ":"
           + std::to_string(call.tp->local_port()) + ";rport;branch=" + branch + "\r\n";
}

std::string local_hdr(const CallSlot& call)
{
    return "<" + call.local_uri + ">;tag=" + call.local_tag;
}

std::string remote_hdr(const CallSlot& call)
{
    std::string h = "<" + (call.role == PJSIP_ROLE_UAC ? call.to_uri : call.remote_uri) + ">";
    if (!call.remote_tag.empty())
        h += ";tag=" + call.remote_tag;
    return h;
}

std::string finish(std::string text, const std::string& body, const char* type = "application/sdp")
{
    text += "User-Agent: " + pjsua_var.user_agent + "\r\n";
    if (!body.empty())
        text += std::string("Content-Type: ") + type + "\r\n";
    text += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return text;
}

// A request inside the dialog (BYE, ACK of a 2xx).
std::string dialog_request(const CallSlot& call, const char* method, unsigned cseq)
{
    std::string t = std::string(method) + " " + call.remote_target + " SIP/2.0\r\n";
    t += via_line(call, sip_new_branch());
    t += "Max-Forwards: 70\r\n";
    t += "From: " + local_hdr(call) + "\r\n";
    t += "To: " + remote_hdr(call) + "\r\n";
    t += "Call-ID: " + call.call_id + "\r\n";
    t += "CSeq: " + std::to_string(cseq) + " " + method + "\r\n";
    return finish(t, "");
}

void ignore_answer(SipTransaction&, int, pjsip_rx_data*) {}

pj_status_t send_in_tsx(CallSlot& call, const std::string& text, SipTransaction::ResponseHandler handler)
{
    SipMsgPtr msg = sip_msg_parse(text.data(), text.size());
    if (!msg)
        return PJSIP_EINVALIDMSG;
    pj_status_t status = PJ_SUCCESS;
    auto tsx = pjsua_var.endpt->tsx_layer().send_request(std::move(msg), call.tp, call.next_hop, std::move(handler),
                                                         &status);
    if (!tsx && status == PJ_SUCCESS)
        status = PJSIP_ETPNOTAVAIL;
    return status;
}

void send_bye(CallSlot& call)
{
    const std::string bye = dialog_request(call, "BYE", ++call.local_cseq);
    const pj_status_t s = send_in_tsx(call, bye, &ignore_answer);
    if (s != PJ_SUCCESS)
        PJ_LOG(2, (THIS_FILE, "Call %d: unable to send BYE: %d", call.index, s));
}

void send_cancel(CallSlot& call)
{
    if (call.cancel_sent || !call.invite)
        return;
    osip_message_t* inv = call.invite.get();
    osip_via_t* via = nullptr;
    osip_message_get_via(inv, 0, &via);
    char* via_text = nullptr;
    char* from_text = nullptr;
    char* to_text = nullptr;
    char* ruri = nullptr;
    if (!via || osip_via_to_str(via, &via_text) != 0 || osip_from_to_str(inv->from, &from_text) != 0
        || osip_to_to_str(inv->to, &to_text) != 0 || osip_uri_to_str(inv->req_uri, &ruri) != 0) {
        osip_text(via_text);
        osip_text(from_text);
        osip_text(to_text);
        osip_text(ruri);
        return;
    }
    std::string t = "CANCEL " + osip_text(ruri) + " SIP/2.0\r\n";
    t += "Via: " + osip_text(via_text) + "\r\n";
    t += "Max-Forwards: 70\r\n";
    t += "From: " + osip_text(from_text) + "\r\n";
    t += "To: " + osip_text(to_text) + "\r\n";
    t += "Call-ID: " + call.call_id + "\r\n";
    t += "CSeq: " + std::string(inv->cseq->number) + " CANCEL\r\n";
    call.cancel_sent = true;
    const pj_status_t s = send_in_tsx(call, finish(t, ""), &ignore_answer);
    if (s != PJ_SUCCESS)
        PJ_LOG(2, (THIS_FILE, "Call %d: unable to send CANCEL: %d", call.index, s));
}

void on_invite_answer(int index, unsigned long generation, SipTransaction& tsx, int code, pjsip_rx_data* rdata);

pj_status_t send_invite(CallSlot& call, SipMsgPtr ready = nullptr)
{
    SipMsgPtr msg;
    if (ready) {
        msg = std::move(ready);
    } else {
        std::string t = "INVITE " + call.target_uri + " SIP/2.0\r\n";
        t += via_line(call, sip_new_branch());
        t += "Max-Forwards: 70\r\n";
        t += "From: " + local_hdr(call) + "\r\n";
        t += "To: <" + call.to_uri + ">\r\n";
        t += "Contact: " + call.contact + "\r\n";
        t += "Call-ID: " + call.call_id + "\r\n";
        t += "CSeq: " + std::to_string(call.local_cseq) + " INVITE\r\n";
        t += "Allow: " + pjsua_var.endpt->allow + "\r\n";
        t += "Supported: replaces\r\n";
        const std::string text = finish(t, call.offer);
        msg = sip_msg_parse(text.data(), text.size());
        if (!msg)
            return PJSIP_EINVALIDMSG;
    }
    call.invite = sip_msg_clone(msg.get());
    call.provisional_seen = false;
    call.cancel_sent = false;
    pj_status_t status = PJ_SUCCESS;
    const int index = call.index;
    const unsigned long gen = call.generation;
    auto tsx = pjsua_var.endpt->tsx_layer().send_request(
        std::move(msg), call.tp, call.next_hop,
        [index, gen](SipTransaction& t, int code, pjsip_rx_data* rdata) { on_invite_answer(index, gen, t, code, rdata); },
        &status);
    if (!tsx && status == PJ_SUCCESS)
        status = PJSIP_ETPNOTAVAIL;
    return status;
}

std::string to_tag_of(const osip_message_t* msg)
{
    osip_generic_param_t* tag = nullptr;
    if (msg->to && osip_to_get_tag(msg->to, &tag) == OSIP_SUCCESS && tag && tag->gvalue)
        return tag->gvalue;
    return {};
}

std::string from_tag_of(const osip_message_t* msg)
{
    osip_generic_param_t* tag = nullptr;
    if (msg->from && osip_from_get_tag(msg->from, &tag) == OSIP_SUCCESS && tag && tag->gvalue)
        return tag->gvalue;
    return {};
}

std::string contact_uri_of(const osip_message_t* msg)
{
    osip_contact_t* c = nullptr;
    if (osip_message_get_contact(msg, 0, &c) < 0 || c == nullptr || c->url == nullptr)
        return {};
    char* s = nullptr;
    if (osip_uri_to_str(c->url, &s) != 0)
        return {};
    return osip_text(s);
}

std::string body_of(const osip_message_t* msg)
{
    osip_body_t* body = nullptr;
    if (osip_message_get_body(msg, 0, &body) >= 0 && body && body->body && body->length > 0)
        return std::string(body->body, body->length);
    return {};
}

std::string content_type_of(const osip_message_t* msg)
{
    if (!msg->content_type || !msg->content_type->type)
        return {};
    std::string t = msg->content_type->type;
    if (msg->content_type->subtype)
        t += std::string("/") + msg->content_type->subtype;
    return t;
}

void send_ack_2xx(CallSlot& call, unsigned cseq)
{
    if (call.ack_text.empty())
        call.ack_text = dialog_request(call, "ACK", cseq);
    call.tp->send(call.ack_text.data(), call.ack_text.size(), call.next_hop);
}

void on_invite_answer(int index, unsigned long generation, SipTransaction&, int code, pjsip_rx_data* rdata)
{
    if (index < 0 || index >= PJSUA_MAX_CALLS)
        return;
    CallSlot& call = pjsua_calls.slots[index];
    if (!call.in_use || call.generation != generation || call.state == PJSIP_INV_STATE_DISCONNECTED)
        return;
    const osip_message_t* msg = rdata ? rdata->msg : nullptr;
    const char* phrase = msg && msg->reason_phrase ? msg->reason_phrase : osip_message_get_reason(code);
    const std::string reason = phrase ? phrase : "";
    pjsip_event e = call_event_of("INVITE", code, reason.c_str(), msg != nullptr, msg, rdata);
    if (!msg) {
        call_disconnect(call, code, reason, &e);
        return;
    }
    if (code == 100)
        return;
    if (code < 200) {
        call.provisional_seen = true;
        const std::string tag = to_tag_of(msg);
        if (!tag.empty())
            call.remote_tag = tag;
        call.last_status = code;
        call.last_status_text = reason;
        if (call.cancel_pending) {
            call.cancel_pending = false;
            send_cancel(call);
        }
        const std::string sdp = body_of(msg);
        if (!sdp.empty() && !call.media_active && !call.cancel_sent
            && pjsua_media_apply_answer(call.index, sdp.data(), sdp.size()) == PJ_SUCCESS)
            call_update_media(call);
        call_set_state(call, PJSIP_INV_STATE_EARLY, &e);
        return;
    }
    if (code < 300) {
        call.remote_tag = to_tag_of(msg);
        const std::string target = contact_uri_of(msg);
        if (!target.empty() && uri_ok(target, nullptr, nullptr))
            call.remote_target = target;
        call.last_status = code;
        call.last_status_text = reason;
        const unsigned cseq = static_cast<unsigned>(std::atoi(msg->cseq->number));
        if (call.cancel_pending || call.cancel_sent) {
            // Answered although we gave up: confirm and end at once.
            send_ack_2xx(call, cseq);
            send_bye(call);
            call_disconnect(call, code, reason, &e);
            return;
        }
        call_set_state(call, PJSIP_INV_STATE_CONNECTING, &e);
        if (call.state != PJSIP_INV_STATE_CONNECTING)
            return;  // the handler ended the call
        const std::string sdp = body_of(msg);
        bool media_ok = call.media_active;
        if (!sdp.empty()) {
            media_ok = pjsua_media_apply_answer(call.index, sdp.data(), sdp.size()) == PJ_SUCCESS;
            if (media_ok)
                call_update_media(call);
        }
        send_ack_2xx(call, cseq);
        if (!media_ok) {
            PJ_LOG(2, (THIS_FILE, "Call %d: no usable media in the answer; ending the call", call.index));
            send_bye(call);
            call_disconnect(call, 488, "Not Acceptable Here", &e);
            return;
        }
        pjsip_event ack = call_event_of("INVITE", code, reason.c_str(), false, nullptr, nullptr);
        ack.type = PJSIP_EVENT_TX_MSG;
        call_set_state(call, PJSIP_INV_STATE_CONFIRMED, &ack);
        return;
    }
    if ((code == 401 || code == 407) && !call.auth_tried && !call.cancel_sent && !call.cancel_pending) {
        call.auth_tried = true;
        const auto& creds = pjsua_var.acc[call.acc_id].acc->settings().creds;
        SipMsgPtr retry = sip_auth_answer_challenge(call.invite.get(), msg, creds);
        if (retry) {
            call.local_cseq = static_cast<unsigned>(std::atoi(retry->cseq->number));
            if (send_invite(call, std::move(retry)) == PJ_SUCCESS)
                return;
        }
    }
    if (code >= 300 && code < 400 && !call.cancel_sent && !call.cancel_pending && call.redirects < kMaxRedirects) {
        const std::string target = contact_uri_of(msg);
        std::string host;
        int port = 0;
        if (!target.empty() && uri_ok(target, &host, &port)) {
            pjsip_uri uri{target.c_str()};
            int op = PJSIP_REDIRECT_ACCEPT_REPLACE;
            if (pjsua_var.ua_cfg.cb.on_call_redirected)
                op = pjsua_var.ua_cfg.cb.on_call_redirected(call.index, &uri, &e);
            sockaddr_in hop{};
            if ((op == PJSIP_REDIRECT_ACCEPT || op == PJSIP_REDIRECT_ACCEPT_REPLACE) && sip_resolve(host, port, &hop)) {
                ++call.redirects;
                call.target_uri = target;
                call.remote_target = target;
                if (op == PJSIP_REDIRECT_ACCEPT_REPLACE)
                    call.to_uri = target;
                call.remote_uri = call.to_uri;
                call.remote_tag.clear();
                call.next_hop = hop;
                ++call.local_cseq;
                if (send_invite(call) == PJ_SUCCESS)
                    return;
            }
        }
    }
    call_disconnect(call, code, reason, &e);
}

SipMsgPtr uas_response(CallSlot& call, int code, const std::string& reason)
{
    SipMsgPtr resp = sip_msg_create_response(call.invite.get(), code, reason.empty() ? nullptr : reason.c_str());
    if (resp && code > 100 && code < 300)
        osip_message_set_contact(resp.get(), call.contact.c_str());
    return resp;
}

void set_body(osip_message_t* msg, const std::string& body, const char* type = "application/sdp")
{
    if (body.empty())
        return;
    osip_message_set_body(msg, body.data(), body.size());
    osip_message_set_content_type(msg, type);
}

// Answers an offer inside the dialog (re-INVITE or UPDATE) with the current
// media; without an offer our current SDP goes back as the answer.
void answer_in_dialog(CallSlot& call, pjsip_rx_data* rdata)
{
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
    if (!offer.empty())
        call_update_media(call);
}

bool incoming_invite(pjsip_rx_data* rdata)
{
    osip_message_t* msg = rdata->msg;
    SipEndpoint* endpt = pjsua_var.endpt.get();
    pjsua_acc_id acc_id = pjsua_var.default_acc;
    if (pjsua_var.ua_cfg.cb.on_acc_find_for_incoming)
        pjsua_var.ua_cfg.cb.on_acc_find_for_incoming(rdata, &acc_id);
    if (acc_id < 0 || acc_id >= PJSUA_MAX_ACC || !pjsua_var.acc[acc_id].acc) {
        endpt->respond(rdata, sip_msg_create_response(msg, 480));
        return true;
    }
    CallSlot* slot = call_alloc();
    if (slot == nullptr) {
        PJ_LOG(2, (THIS_FILE, "Unable to accept incoming call (too many calls)"));
        endpt->respond(rdata, sip_msg_create_response(msg, 486, "Busy Here"));
        return true;
    }
    CallSlot& call = *slot;
    call.role = PJSIP_ROLE_UAS;
    call.acc_id = acc_id;
    call.call_id = sip_msg_call_id(msg);
    call.local_tag = sip_random_token(16);
    call.remote_tag = from_tag_of(msg);
    char* s = nullptr;
    call.local_uri = (msg->to && msg->to->url && osip_uri_to_str(msg->to->url, &s) == 0) ? osip_text(s) : "";
    s = nullptr;
    call.remote_uri = (msg->from && msg->from->url && osip_uri_to_str(msg->from->url, &s) == 0) ? osip_text(s) : "";
    call.remote_target = contact_uri_of(msg);
    if (call.remote_target.empty() || !uri_ok(call.remote_target, nullptr, nullptr))
        call.remote_target = call.remote_uri;
    call.tp = rdata->tp;
    SipEndpoint::response_dest(rdata, &call.next_hop);
    // Our identity in the Contact comes from the account, not the request.
    const std::string acc_uri(pjsua_var.acc[acc_id].cfg.id.ptr ? pjsua_var.acc[acc_id].cfg.id.ptr : "",
                              pjsua_var.acc[acc_id].cfg.id.ptr ? pjsua_var.acc[acc_id].cfg.id.slen : 0);
    {
        const std::string saved = call.local_uri;
        call.local_uri = acc_uri;
        call.contact = make_contact(call);
        call.local_uri = saved;
    }
    call.uas_tsx = endpt->tsx_layer().create_uas(rdata);
    call.invite = sip_msg_clone(msg);
    if (!call.uas_tsx || !call.invite) {
        call_release(call);
        return true;
    }
    osip_to_set_tag(call.invite->to, osip_strdup(call.local_tag.c_str()));
    call.uas_tsx->send_response(sip_msg_create_response(msg, 100));
    call.state = PJSIP_INV_STATE_INCOMING;
    call.last_status = 100;
    call.last_status_text = "Trying";

    pjsua_media_channel_init(call.index);
    const std::string offer = body_of(msg);
    if (!offer.empty()) {
        call.offer_in_invite = true;
        if (pjsua_media_answer_offer(call.index, offer.data(), offer.size(), &call.answer) != PJ_SUCCESS
            || pjsua_call_get_media_status(call.index) == PJSUA_CALL_MEDIA_ERROR) {
            PJ_LOG(2, (THIS_FILE, "Incoming call: no usable media in the offer"));
            call.uas_tsx->send_response(uas_response(call, 488, ""));
            pjsua_media_channel_deinit(call.index);
            call_release(call);
            return true;
        }
    }
    PJ_LOG(4, (THIS_FILE, "Incoming call %d from %s", call.index, call.remote_uri.c_str()));
    if (pjsua_var.ua_cfg.cb.on_incoming_call)
        pjsua_var.ua_cfg.cb.on_incoming_call(acc_id, call.index, rdata);
    return true;
}

bool incoming_cancel(pjsip_rx_data* rdata)
{
    SipEndpoint* endpt = pjsua_var.endpt.get();
    CallSlot* call = call_find(sip_msg_call_id(rdata->msg));
    if (call == nullptr || call->role != PJSIP_ROLE_UAS || !call->invite
        || sip_msg_top_branch(call->invite.get()) != sip_msg_top_branch(rdata->msg)) {
        endpt->respond(rdata, sip_msg_create_response(rdata->msg, 481, "Call/Transaction Does Not Exist"));
        return true;
    }
    endpt->respond(rdata, sip_msg_create_response(rdata->msg, 200));
    if (call->state >= PJSIP_INV_STATE_CONNECTING)
        return true;  // already answered: the CANCEL changes nothing
    call->uas_tsx->send_response(uas_response(*call, 487, "Request Terminated"));
    pjsip_event e = call_event_of("CANCEL", 0, "", true, rdata->msg, rdata);
    call_disconnect(*call, 487, "Request Terminated", &e);
    return true;
}

bool in_dialog_request(pjsip_rx_data* rdata)
{
    SipEndpoint* endpt = pjsua_var.endpt.get();
    osip_message_t* msg = rdata->msg;
    const std::string method = msg->sip_method;
    CallSlot* call = call_find(sip_msg_call_id(msg));
    if (call && to_tag_of(msg) != call->local_tag)
        call = nullptr;
    if (call == nullptr) {
        if (method == "ACK")
            return true;
        if (method == "OPTIONS" || method == "NOTIFY" || method == "REGISTER")
            return false;
        endpt->respond(rdata, sip_msg_create_response(msg, 481, "Call/Transaction Does Not Exist"));
        return true;
    }
    if (method == "ACK") {
        if (call->role == PJSIP_ROLE_UAS && call->state == PJSIP_INV_STATE_CONNECTING) {
            const std::string sdp = body_of(msg);
            if (!call->offer_in_invite && !sdp.empty()
                && pjsua_media_apply_answer(call->index, sdp.data(), sdp.size()) == PJ_SUCCESS)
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
        int answer = 0;
        const std::string type = content_type_of(msg);
        pjsip_event e = call_event_of("INFO", 0, "", true, msg, rdata);
        e.content_type = type.c_str();
        e.answer_code = &answer;
        if (pjsua_var.ua_cfg.cb.on_call_tsx_state)
            pjsua_var.ua_cfg.cb.on_call_tsx_state(call->index, nullptr, &e);
        if (answer < 200 || answer > 699)
            answer = 501;
        endpt->respond(rdata, sip_msg_create_response(msg, answer));
        return true;
    }
    if (method == "OPTIONS") {
        SipMsgPtr resp = sip_msg_create_response(msg, 200);
        osip_message_set_allow(resp.get(), endpt->allow.c_str());
        endpt->respond(rdata, std::move(resp));
        return true;
    }
    return false;  // the default handler answers the rest
}

}  // namespace

pj_status_t call_uac_start(CallSlot& call, pjsua_acc_id acc_id, const std::string& uri)
{
    std::string host;
    int port = 0;
    if (!uri_ok(uri, &host, &port))
        return PJSIP_EINVALIDURI;
    const auto& slot = pjsua_var.acc[acc_id];
    call.tp = slot.acc->transport();
    if (!call.tp)
        return PJSIP_ETPNOTAVAIL;
    if (!sip_resolve(host, port, &call.next_hop))
        return PJSIP_EINVALIDURI;
    call.role = PJSIP_ROLE_UAC;
    call.acc_id = acc_id;
    call.call_id = sip_random_token(32);
    call.local_tag = sip_random_token(16);
    call.local_uri.assign(slot.cfg.id.ptr ? slot.cfg.id.ptr : "", slot.cfg.id.ptr ? slot.cfg.id.slen : 0);
    call.remote_uri = uri;
    call.target_uri = uri;
    call.to_uri = uri;
    call.remote_target = uri;
    call.contact = make_contact(call);
    call.local_cseq = 1;
    pj_status_t status = pjsua_media_channel_init(call.index);
    if (status == PJ_SUCCESS)
        status = pjsua_media_create_offer(call.index, &call.offer);
    if (status != PJ_SUCCESS)
        return status;
    status = send_invite(call);
    if (status != PJ_SUCCESS)
        return status;
    pjsip_event e = call_event_of("INVITE", 0, "", false, call.invite.get(), nullptr);
    e.type = PJSIP_EVENT_TX_MSG;
    call_set_state(call, PJSIP_INV_STATE_CALLING, &e);
    return PJ_SUCCESS;
}

pj_status_t call_uas_answer(CallSlot& call, int code, const std::string& reason)
{
    if (!call.uas_tsx)
        return PJ_EINVALIDOP;
    SipMsgPtr resp = uas_response(call, code, reason);
    if (!resp)
        return PJ_ENOMEM;
    if (code >= 200 && code < 300) {
        if (!call.offer_in_invite)
            pjsua_media_create_offer(call.index, &call.answer);
        set_body(resp.get(), call.answer);
    }
    const std::string text = resp->reason_phrase ? resp->reason_phrase : "";
    const pj_status_t s = call.uas_tsx->send_response(std::move(resp));
    if (s != PJ_SUCCESS)
        return s;
    call.last_status = code;
    call.last_status_text = text;
    pjsip_event e = call_event_of("INVITE", code, text.c_str(), false, nullptr, nullptr);
    if (code == 100)
        return PJ_SUCCESS;
    if (code < 200) {
        call_set_state(call, PJSIP_INV_STATE_EARLY, &e);
    } else if (code < 300) {
        call_set_state(call, PJSIP_INV_STATE_CONNECTING, &e);
        if (call.offer_in_invite && call.state == PJSIP_INV_STATE_CONNECTING)
            call_update_media(call);
    } else {
        call_disconnect(call, code, text, &e);
    }
    return PJ_SUCCESS;
}

pj_status_t call_end(CallSlot& call, int code, const std::string& reason)
{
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
        send_bye(call);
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

bool call_on_rx_request(pjsip_rx_data* rdata)
{
    osip_message_t* msg = rdata->msg;
    const std::string method = msg->sip_method ? msg->sip_method : "";
    if (!to_tag_of(msg).empty())
        return in_dialog_request(rdata);
    if (method == "INVITE")
        return incoming_invite(rdata);
    if (method == "CANCEL")
        return incoming_cancel(rdata);
    return false;
}

bool call_on_rx_response(pjsip_rx_data* rdata)
{
    osip_message_t* msg = rdata->msg;
    // A retransmitted 2xx of our INVITE: the ACK went missing.
    if (msg->status_code < 200 || msg->status_code >= 300 || sip_msg_method(msg) != "INVITE")
        return false;
    CallSlot* call = call_find(sip_msg_call_id(msg));
    if (call == nullptr || call->role != PJSIP_ROLE_UAC || call->ack_text.empty())
        return false;
    call->tp->send(call->ack_text.data(), call->ack_text.size(), call->next_hop);
    return true;
}
