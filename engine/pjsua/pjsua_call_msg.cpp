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

std::string finish(std::string text, const std::string& body, const char* type)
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
