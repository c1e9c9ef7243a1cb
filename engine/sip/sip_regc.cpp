#include "engine/sip/sip_regc.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <osipparser2/osip_port.h>

#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"
#include "engine/sip/sip_endpoint.h"
#include "engine/sip/sip_errno.h"

static const char* THIS_FILE = "sip_reg.c";

SipRegClient::SipRegClient(SipEndpoint* endpt, std::shared_ptr<SipTransport> tp, SipRegParams params, Callback cb)
    : endpt_(endpt),
      tp_(std::move(tp)),
      params_(std::move(params)),
      cb_(std::move(cb)),
      call_id_(sip_random_token(32)),
      from_tag_(sip_random_token(16)),
      auth_(params_.creds),
      alive_(std::make_shared<bool>(true)) {
    pj_timer_entry_init(&refresh_timer_, 0, this, &SipRegClient::refresh_cb);
}

SipRegClient::~SipRegClient() {
    *alive_ = false;
    cancel_refresh();
    abandon();
}

bool SipRegClient::resolve() {
    osip_uri_t* uri = nullptr;
    osip_uri_init(&uri);
    const bool parsed =
        osip_uri_parse(uri, params_.registrar_uri.c_str()) == OSIP_SUCCESS && uri->host && uri->host[0] != '\0';
    std::string host = parsed ? uri->host : "";
    int port = 5060;
    if (parsed && uri->port && uri->port[0]) {
        char* end = nullptr;
        port = static_cast<int>(std::strtol(uri->port, &end, 10));
        if (*end != '\0' || port <= 0 || port > 65535) host.clear();
    }
    osip_uri_free(uri);
    registrar_host_ = host;
    if (host.empty()) return false;
    if (sip_resolve_numeric(host, port, &registrar_)) return true;
    if (lookup_.answered()) {
        if (lookup_.found(lookup_.host(), &known_addr_)) known_host_ = lookup_.host();
        lookup_.reset();
    }
    if (!known_fresh_ || known_host_ != host) lookup_.start(endpt_->resolver(), host);
    known_fresh_ = false;
    if (known_host_ != host) {
        registrar_ = sockaddr_in{};
        return false;
    }
    registrar_.sin_addr = known_addr_;
    return true;
}

void SipRegClient::take_looked_up(const std::string& host, const in_addr& addr) {
    known_host_ = host;
    known_addr_ = addr;
    known_fresh_ = true;
}

std::string SipRegClient::contact_hostport() const {
    if (!rewritten_contact_.empty()) return rewritten_contact_;
    return tp_ ? tp_->published_hostport(registrar_) : std::string();
}

SipRequest SipRegClient::build_request(int expires, const std::vector<std::string>& contact_hostports) {
    SipRequest req("REGISTER", params_.registrar_uri);
    req.add("Via", tp_->via_value(registrar_, sip_new_branch()));
    req.add("Max-Forwards", "70");
    req.add("From", "<" + params_.id_uri + ">;tag=" + from_tag_);
    req.add("To", "<" + params_.id_uri + ">");
    req.add("Call-ID", call_id_);
    req.add("CSeq", std::to_string(++cseq_) + " REGISTER");
    if (!params_.user_agent.empty()) req.add("User-Agent", params_.user_agent);
    for (const auto& hostport : contact_hostports)
        req.add("Contact", "<sip:" + params_.contact_user + "@" + hostport + ">");
    req.add("Expires", std::to_string(expires));
    // The last challenge's credentials go along, so a refresh or the
    // unregistration is not turned away first.
    auth_.authorize(req);
    return req;
}

pj_status_t SipRegClient::send(bool renew) {
    if (!tp_) return PJ_EINVALIDOP;
    if (registrar_.sin_family != AF_INET && !resolve()) return PJ_ERESOLVE;
    cancel_refresh();
    abandon();
    current_expires_ = renew ? params_.expires : 0;
    interval_retries_ = 0;
    return send_fresh();
}

// A new REGISTER, not an answer to a challenge: it may draw one again.
pj_status_t SipRegClient::send_fresh() {
    auth_tried_ = false;
    stale_tried_ = false;
    std::vector<std::string> contacts{contact_hostport()};
    // Unregistering takes along the bindings a rewrite left behind.
    if (current_expires_ == 0) contacts.insert(contacts.end(), stale_contacts_.begin(), stale_contacts_.end());
    return send_request(build_request(current_expires_, contacts));
}

pj_status_t SipRegClient::send_request(const SipRequest& req) {
    last_request_ = req;
    std::weak_ptr<bool> alive = alive_;
    pj_status_t status = PJ_SUCCESS;
    tsx_ = endpt_->tsx_layer().send_request(
        req, tp_, registrar_,
        [this, alive](SipTransaction&, int code, pjsip_rx_data* rdata) {
            if (auto a = alive.lock(); a && *a) on_response(code, rdata);
        },
        &status);
    return status;
}

void SipRegClient::abandon() {
    for (auto* slot : {&tsx_, &removal_tsx_}) {
        if (*slot) {
            auto tsx = std::move(*slot);
            if (tsx->state() != SipTsxState::Terminated) tsx->terminate();
        }
    }
}

int SipRegClient::granted_expiry(const osip_message_t* resp) const {
    // Our own contact's expiry, else the Expires header, else what we asked.
    // The answer may list other bindings of ours (one a rewrite replaced).
    const std::string hostport = contact_hostport();
    const std::string host = hostport.substr(0, hostport.rfind(':'));
    const std::string port = hostport.substr(hostport.rfind(':') + 1);
    osip_contact_t* contact = nullptr;
    for (int i = 0; osip_message_get_contact(resp, i, &contact) >= 0 && contact; ++i) {
        if (contact->url == nullptr || contact->url->username == nullptr ||
            params_.contact_user != contact->url->username)
            continue;
        if (contact->url->port && port != contact->url->port) continue;
        if (contact->url->host && strcasecmp(host.c_str(), contact->url->host) != 0) continue;
        osip_generic_param_t* param = nullptr;
        osip_contact_param_get_byname(contact, const_cast<char*>("expires"), &param);
        if (param && param->gvalue) return std::atoi(param->gvalue);
    }
    osip_header_t* expires = nullptr;
    if (osip_message_get_expires(resp, 0, &expires) >= 0 && expires && expires->hvalue)
        return std::atoi(expires->hvalue);
    return current_expires_;
}

// A 401/407 is answered once; once more when it only says our nonce went
// stale. The request that drew it may already have carried credentials.
bool SipRegClient::answer_challenge(pjsip_rx_data* rdata) {
    const bool stale = SipAuthSession::is_stale(rdata->msg);
    if (auth_tried_ && (!stale || stale_tried_)) return false;
    SipRequest retry = last_request_;
    if (!auth_.answer(retry, rdata->msg)) {
        PJ_LOG(4, (THIS_FILE, "No credential answers the challenge; registration fails"));
        return false;
    }
    if (auth_tried_) stale_tried_ = true;
    auth_tried_ = true;
    cseq_ = retry.cseq();
    return send_request(retry) == PJ_SUCCESS;
}

// RFC 3581: the registrar saw us at "received":"rport". When that is not
// the address our Contact names, register that one instead.
bool SipRegClient::rewrite_contact(const osip_message_t* resp) {
    if (!params_.contact_rewrite || current_expires_ == 0) return false;
    osip_via_t* via = nullptr;
    if (osip_message_get_via(resp, 0, &via) < 0 || via == nullptr) return false;
    osip_generic_param_t* received = nullptr;
    osip_generic_param_t* rport = nullptr;
    osip_via_param_get_byname(via, const_cast<char*>("received"), &received);
    osip_via_param_get_byname(via, const_cast<char*>("rport"), &rport);
    const bool has_received = received && received->gvalue && received->gvalue[0];
    const bool has_rport = rport && rport->gvalue && rport->gvalue[0];
    if (!has_received && !has_rport) return false;
    const std::string host = has_received ? received->gvalue : tp_->published_host(registrar_);
    const std::string port = has_rport ? rport->gvalue : std::to_string(tp_->local_port());
    for (char ch : host + port)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '.' && ch != '-' && ch != ':') return false;
    const std::string seen = host + ":" + port;
    const std::string registered = contact_hostport();
    if (seen == registered) return false;
    PJ_LOG(3, (THIS_FILE, "Contact address changes to %s as the registrar sees it", seen.c_str()));
    // The registrar now holds a binding for the address we named; it would
    // stay until it expires, and calls sent there would go nowhere.
    if (std::find(stale_contacts_.begin(), stale_contacts_.end(), registered) == stale_contacts_.end())
        stale_contacts_.push_back(registered);
    std::erase(stale_contacts_, seen);
    rewritten_contact_ = seen;
    return send_fresh() == PJ_SUCCESS;
}

void SipRegClient::on_response(int code, pjsip_rx_data* rdata) {
    if (code < 200) return;
    tsx_.reset();
    if ((code == 401 || code == 407) && rdata && answer_challenge(rdata)) return;
    if (code == 423 && rdata && current_expires_ > 0 && interval_retries_ < 3) {
        // Interval too brief: take the registrar's Min-Expires and go again.
        const char* min = sip_msg_header(rdata->msg, "Min-Expires");
        const long wanted = min ? std::strtol(min, nullptr, 10) : 0;
        if (wanted > current_expires_ && wanted < 0x7fffffff) {
            ++interval_retries_;
            params_.expires = static_cast<int>(wanted);
            current_expires_ = params_.expires;
            if (send_fresh() == PJ_SUCCESS) return;
        }
    }
    if (code / 100 == 2 && rdata && rewrite_contact(rdata->msg)) return;
    SipRegResult result;
    result.code = code;
    result.unregistering = current_expires_ == 0;
    if (rdata && rdata->msg->reason_phrase)
        result.reason = rdata->msg->reason_phrase;
    else if (code == 408)
        result.reason = "Request Timeout";
    if (code / 100 == 2 && current_expires_ > 0) {
        result.expiration = granted_expiry(rdata->msg);
        if (result.expiration > 0) endpt_->schedule_timer(&refresh_timer_, refresh_delay_ms(result.expiration));
    }
    if (code / 100 == 2 && current_expires_ == 0) stale_contacts_.clear();
    if (code / 100 == 2 && current_expires_ > 0) remove_stale_bindings();
    if (cb_) cb_(result);
}

// The refresh must reach the registrar before the binding lapses: the
// margin ahead of a long grant, halfway through one too short to leave
// twice the margin.
long SipRegClient::refresh_delay_ms(int granted) const {
    const long granted_ms = granted * 1000L;
    const long margin_ms = params_.refresh_margin * 1000L;
    if (margin_ms > 0 && granted_ms > 2 * margin_ms) return granted_ms - margin_ms;
    return granted_ms / 2;
}

// One REGISTER with Expires 0 that names every stale Contact, in the
// registration's own Call-ID and CSeq space.
void SipRegClient::remove_stale_bindings() {
    if (stale_contacts_.empty() || removal_tsx_) return;
    removal_auth_tried_ = false;
    if (send_removal(build_request(0, stale_contacts_)) != PJ_SUCCESS)
        PJ_LOG(2, (THIS_FILE, "Unable to send the removal of the old Contact"));
}

pj_status_t SipRegClient::send_removal(const SipRequest& req) {
    removal_request_ = req;
    std::weak_ptr<bool> alive = alive_;
    pj_status_t status = PJ_SUCCESS;
    removal_tsx_ = endpt_->tsx_layer().send_request(
        req, tp_, registrar_,
        [this, alive](SipTransaction&, int code, pjsip_rx_data* rdata) {
            if (auto a = alive.lock(); a && *a) on_removal_response(code, rdata);
        },
        &status);
    return status;
}

void SipRegClient::on_removal_response(int code, pjsip_rx_data* rdata) {
    if (code < 200) return;
    removal_tsx_.reset();
    if ((code == 401 || code == 407) && rdata && !removal_auth_tried_) {
        SipRequest retry = removal_request_;
        if (auth_.answer(retry, rdata->msg)) {
            removal_auth_tried_ = true;
            cseq_ = std::max(cseq_, retry.cseq());
            if (send_removal(retry) == PJ_SUCCESS) return;
        }
    }
    if (code / 100 != 2) {
        PJ_LOG(2, (THIS_FILE, "Removing the old Contact failed, status=%d; tried again after the next registration",
                   code));
        return;
    }
    // What was named is gone; a rewrite meanwhile may have added another.
    for (const auto& contact : removal_request_.all("Contact"))
        std::erase_if(stale_contacts_, [&](const std::string& hostport) {
            return contact.find("@" + hostport + ">") != std::string::npos;
        });
    PJ_LOG(4, (THIS_FILE, "Old Contact removed from the registrar"));
}

void SipRegClient::cancel_refresh() {
    endpt_->cancel_timer(&refresh_timer_);
}

void SipRegClient::refresh_cb(pj_timer_heap_t*, pj_timer_entry* entry) {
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
