#include "engine/sip/sip_regc.h"

#include <cstdlib>
#include <cstring>

#include <osipparser2/osip_port.h>

#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"
#include "engine/sip/sip_endpoint.h"
#include "engine/sip/sip_errno.h"

static const char* THIS_FILE = "sip_reg.c";

SipRegClient::SipRegClient(SipEndpoint* endpt, std::shared_ptr<SipTransport> tp, SipRegParams params, Callback cb)
    : endpt_(endpt), tp_(std::move(tp)), params_(std::move(params)), cb_(std::move(cb)),
      call_id_(sip_random_token(32)), from_tag_(sip_random_token(16)), alive_(std::make_shared<bool>(true))
{
    pj_timer_entry_init(&refresh_timer_, 0, this, &SipRegClient::refresh_cb);
}

SipRegClient::~SipRegClient()
{
    *alive_ = false;
    cancel_refresh();
    abandon();
}

bool SipRegClient::resolve()
{
    osip_uri_t* uri = nullptr;
    osip_uri_init(&uri);
    const bool parsed = osip_uri_parse(uri, params_.registrar_uri.c_str()) == OSIP_SUCCESS && uri->host
        && uri->host[0] != '\0';
    std::string host = parsed ? uri->host : "";
    int port = 5060;
    if (parsed && uri->port && uri->port[0]) {
        char* end = nullptr;
        port = static_cast<int>(std::strtol(uri->port, &end, 10));
        if (*end != '\0' || port <= 0 || port > 65535)
            host.clear();
    }
    osip_uri_free(uri);
    registrar_host_ = host;
    return !host.empty() && sip_resolve(host, port, &registrar_);
}

SipMsgPtr SipRegClient::build_request(int expires)
{
    const std::string local = tp_->published_host(registrar_) + ":" + std::to_string(tp_->local_port());
    std::string text = "REGISTER " + params_.registrar_uri + " SIP/2.0\r\n";
    text += "Via: SIP/2.0/" + std::string(tp_->type_name()) + " " + local + ";rport;branch=" + sip_new_branch()
        + "\r\n";
    text += "Max-Forwards: 70\r\n";
    text += "From: <" + params_.id_uri + ">;tag=" + from_tag_ + "\r\n";
    text += "To: <" + params_.id_uri + ">\r\n";
    text += "Call-ID: " + call_id_ + "\r\n";
    text += "CSeq: " + std::to_string(++cseq_) + " REGISTER\r\n";
    if (!params_.user_agent.empty())
        text += "User-Agent: " + params_.user_agent + "\r\n";
    text += "Contact: <sip:" + params_.contact_user + "@" + local + ">\r\n";
    text += "Expires: " + std::to_string(expires) + "\r\n";
    text += "Content-Length: 0\r\n\r\n";
    return sip_msg_parse(text.data(), text.size());
}

pj_status_t SipRegClient::send(bool renew)
{
    if (!tp_)
        return PJ_EINVALIDOP;
    if (registrar_.sin_family != AF_INET && !resolve())
        return PJ_ERESOLVE;
    cancel_refresh();
    abandon();
    current_expires_ = renew ? params_.expires : 0;
    auth_tried_ = false;
    SipMsgPtr req = build_request(current_expires_);
    if (!req)
        return PJSIP_EINVALIDMSG;
    return send_request(std::move(req));
}

pj_status_t SipRegClient::send_request(SipMsgPtr req)
{
    last_request_ = sip_msg_clone(req.get());
    std::weak_ptr<bool> alive = alive_;
    pj_status_t status = PJ_SUCCESS;
    tsx_ = endpt_->tsx_layer().send_request(
        std::move(req), tp_, registrar_,
        [this, alive](SipTransaction&, int code, pjsip_rx_data* rdata) {
            if (auto a = alive.lock(); a && *a)
                on_response(code, rdata);
        },
        &status);
    return status;
}

void SipRegClient::abandon()
{
    if (tsx_) {
        auto tsx = std::move(tsx_);
        if (tsx->state() != SipTsxState::Terminated)
            tsx->terminate();
    }
}

int SipRegClient::granted_expiry(const osip_message_t* resp) const
{
    // Our own contact's expiry, else the Expires header, else what we asked.
    const std::string port = std::to_string(tp_->local_port());
    osip_contact_t* contact = nullptr;
    for (int i = 0; osip_message_get_contact(resp, i, &contact) >= 0 && contact; ++i) {
        if (contact->url == nullptr || contact->url->username == nullptr
            || params_.contact_user != contact->url->username)
            continue;
        if (contact->url->port && port != contact->url->port)
            continue;
        osip_generic_param_t* param = nullptr;
        osip_contact_param_get_byname(contact, const_cast<char*>("expires"), &param);
        if (param && param->gvalue)
            return std::atoi(param->gvalue);
    }
    osip_header_t* expires = nullptr;
    if (osip_message_get_expires(resp, 0, &expires) >= 0 && expires && expires->hvalue)
        return std::atoi(expires->hvalue);
    return current_expires_;
}

void SipRegClient::on_response(int code, pjsip_rx_data* rdata)
{
    if (code < 200)
        return;
    tsx_.reset();
    if ((code == 401 || code == 407) && rdata && !auth_tried_ && last_request_) {
        SipMsgPtr retry = sip_auth_answer_challenge(last_request_.get(), rdata->msg, params_.creds);
        if (retry) {
            auth_tried_ = true;
            cseq_ = static_cast<unsigned>(std::strtoul(retry->cseq->number, nullptr, 10));
            if (send_request(std::move(retry)) == PJ_SUCCESS)
                return;
        } else {
            PJ_LOG(4, (THIS_FILE, "No credential answers the challenge; registration fails with %d", code));
        }
    }
    SipRegResult result;
    result.code = code;
    result.unregistering = current_expires_ == 0;
    if (rdata && rdata->msg->reason_phrase)
        result.reason = rdata->msg->reason_phrase;
    else if (code == 408)
        result.reason = "Request Timeout";
    if (code / 100 == 2 && current_expires_ > 0) {
        result.expiration = granted_expiry(rdata->msg);
        if (result.expiration > 0) {
            const long delay = result.expiration > params_.refresh_margin
                ? result.expiration - params_.refresh_margin
                : result.expiration;
            endpt_->schedule_timer(&refresh_timer_, delay * 1000L);
        }
    }
    if (cb_)
        cb_(result);
}

void SipRegClient::cancel_refresh()
{
    endpt_->cancel_timer(&refresh_timer_);
}

void SipRegClient::refresh_cb(pj_timer_heap_t*, pj_timer_entry* entry)
{
    auto* self = static_cast<SipRegClient*>(entry->user_data);
    const pj_status_t status = self->send(true);
    if (status != PJ_SUCCESS && self->cb_) {
        SipRegResult result;
        result.status = status;
        result.code = 503;
        result.reason = "Unable to send";
        self->cb_(result);
    }
}
