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
    std::string hostport = call.tp->published_hostport(call.next_hop);
    // The address the registrar saw us at, when the account rewrote it.
    if (call.acc_id >= 0 && call.acc_id < PJSUA_MAX_ACC && pjsua_var.acc[call.acc_id].acc
        && pjsua_var.acc[call.acc_id].acc->transport() == call.tp) {
        const std::string registered = pjsua_var.acc[call.acc_id].acc->contact_hostport();
        if (!registered.empty())
            hostport = registered;
    }
    return "<sip:" + (user.empty() ? std::string() : user + "@") + hostport + ">";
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

SipRequest call_request(const CallSlot& call, const char* method, const std::string& uri, const std::string& to,
                        unsigned cseq)
{
    SipRequest req(method, uri);
    req.add("Via", call.tp->via_value(call.next_hop, sip_new_branch()));
    req.add("Max-Forwards", "70");
    req.add("From", local_hdr(call));
    req.add("To", to);
    req.add("Call-ID", call.call_id);
    req.add("CSeq", std::to_string(cseq) + " " + method);
    return req;
}

void finish(SipRequest& req, const std::string& body, const char* type)
{
    req.add("User-Agent", pjsua_var.user_agent);
    if (!body.empty())
        req.set_body(type, body);
}

namespace {

// The URI inside a name-addr ("<sip:...;lr>" with or without a display name).
std::string addr_uri(const std::string& value)
{
    const size_t open = value.find('<');
    const size_t close = value.find('>', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos)
        return value.substr(0, value.find(';'));
    return value.substr(open + 1, close - open - 1);
}

bool loose_route(const std::string& uri)
{
    return uri.find(";lr") != std::string::npos;
}

}  // namespace

SipRequest dialog_request(const CallSlot& call, const char* method, unsigned cseq)
{
    // RFC 3261 12.2.1.1: with a loose first route the Request-URI is the
    // remote target; a strict one takes the Request-URI's place and the
    // remote target goes last.
    const bool strict = !call.route_set.empty() && !loose_route(addr_uri(call.route_set.front()));
    const std::string uri = strict ? addr_uri(call.route_set.front()) : call.remote_target;
    SipRequest req = call_request(call, method, uri, remote_hdr(call), cseq);
    for (size_t i = strict ? 1 : 0; i < call.route_set.size(); ++i)
        req.add("Route", call.route_set[i]);
    if (strict)
        req.add("Route", "<" + call.remote_target + ">");
    finish(req, "");
    return req;
}

sockaddr_in dialog_hop(const CallSlot& call)
{
    const std::string uri = call.route_set.empty() ? call.remote_target : addr_uri(call.route_set.front());
    std::string host;
    int port = 0;
    sockaddr_in hop{};
    if (uri_ok(uri, &host, &port) && sip_resolve(host, port, &hop))
        return hop;
    return call.next_hop;
}

std::vector<std::string> record_routes_of(const osip_message_t* msg)
{
    std::vector<std::string> out;
    osip_record_route_t* rr = nullptr;
    for (int i = 0; osip_message_get_record_route(msg, i, &rr) >= 0 && rr; ++i) {
        char* text = nullptr;
        if (osip_record_route_to_str(rr, &text) == OSIP_SUCCESS && text)
            out.push_back(osip_text(text));
    }
    return out;
}

namespace {

void send_with_auth(std::shared_ptr<SipTransport> tp, const sockaddr_in& dst, SipRequest req,
                    std::vector<SipCredential> creds, bool retried, SipTransaction::ResponseHandler handler,
                    pj_status_t* status)
{
    auto tsx = pjsua_var.endpt->tsx_layer().send_request(
        req, tp, dst,
        [tp, dst, req, creds, retried, handler](SipTransaction& t, int code, pjsip_rx_data* rdata) mutable {
            if ((code == 401 || code == 407) && rdata && !retried) {
                if (sip_auth_answer_challenge(req, rdata->msg, creds)) {
                    pj_status_t s = PJ_SUCCESS;
                    send_with_auth(tp, dst, std::move(req), std::move(creds), true, std::move(handler), &s);
                    if (s == PJ_SUCCESS)
                        return;
                }
            }
            if (handler)
                handler(t, code, rdata);
        },
        status);
    if (!tsx && *status == PJ_SUCCESS)
        *status = PJSIP_ETPNOTAVAIL;
}

}  // namespace

pj_status_t send_in_tsx(CallSlot& call, SipRequest req, const sockaddr_in& dst, SipTransaction::ResponseHandler handler)
{
    std::vector<SipCredential> creds;
    if (call.acc_id >= 0 && call.acc_id < PJSUA_MAX_ACC && pjsua_var.acc[call.acc_id].acc)
        creds = pjsua_var.acc[call.acc_id].acc->settings().creds;
    pj_status_t status = PJ_SUCCESS;
    send_with_auth(call.tp, dst, std::move(req), std::move(creds), false, std::move(handler), &status);
    return status;
}

void send_bye(CallSlot& call, const std::vector<std::pair<std::string, std::string>>& headers)
{
    SipRequest bye = dialog_request(call, "BYE", ++call.local_cseq);
    for (const auto& h : headers)
        bye.add(h.first, h.second);
    const pj_status_t s = send_in_tsx(call, std::move(bye), dialog_hop(call), &ignore_answer);
    if (s != PJ_SUCCESS)
        PJ_LOG(2, (THIS_FILE, "Call %d: unable to send BYE: %d", call.index, s));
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

void set_body(osip_message_t* msg, const std::string& body, const char* type)
{
    if (body.empty())
        return;
    osip_message_set_body(msg, body.data(), body.size());
    osip_message_set_content_type(msg, type);
}

SipMsgPtr uas_response(CallSlot& call, int code, const std::string& reason)
{
    SipMsgPtr resp = sip_msg_create_response(call.invite.get(), code, reason.empty() ? nullptr : reason.c_str());
    if (resp && code > 100 && code < 300)
        osip_message_set_contact(resp.get(), call.contact.c_str());
    return resp;
}

}  // namespace call_sip
