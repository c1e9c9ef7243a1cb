#include "engine/sip/sip_dialog.h"

#include <cerrno>
#include <cstdlib>

#include "engine/base/pj_log.h"
#include "engine/sip/sip_endpoint.h"
#include "engine/sip/sip_uri.h"

static const char* THIS_FILE = "sip_dialog";

SipDialog SipDialog::outgoing(std::string call_id, std::string local_uri, std::string local_tag, std::string remote_uri,
                              std::shared_ptr<SipTransport> tp, const sockaddr_in& hop) {
    SipDialog d;
    d.call_id_ = std::move(call_id);
    d.local_uri_ = std::move(local_uri);
    d.local_tag_ = std::move(local_tag);
    d.remote_target_ = remote_uri;
    d.remote_uri_ = std::move(remote_uri);
    d.local_cseq_ = 1;
    d.tp_ = std::move(tp);
    d.first_hop_ = hop;
    return d;
}

static std::optional<unsigned long> cseq_number(const osip_message_t* msg) {
    if (msg->cseq == nullptr || msg->cseq->number == nullptr || msg->cseq->number[0] == '\0') return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const unsigned long n = std::strtoul(msg->cseq->number, &end, 10);
    if (errno != 0 || end == nullptr || *end != '\0') return std::nullopt;
    return n;
}

SipDialog SipDialog::incoming(const osip_message_t* invite, std::string local_tag, std::shared_ptr<SipTransport> tp,
                              const sockaddr_in& hop) {
    SipDialog d;
    d.call_id_ = sip_msg_call_id(invite);
    d.local_uri_ = sip_msg_to_uri(invite);
    d.local_tag_ = std::move(local_tag);
    d.remote_uri_ = sip_msg_from_uri(invite);
    d.remote_tag_ = sip_msg_from_tag(invite);
    d.remote_target_ = sip_msg_contact_uri(invite);
    if (d.remote_target_.empty() || !sip_uri_ok(d.remote_target_, nullptr, nullptr)) d.remote_target_ = d.remote_uri_;
    d.route_set_ = sip_msg_record_routes(invite);
    d.remote_cseq_ = cseq_number(invite);
    d.tp_ = std::move(tp);
    d.first_hop_ = hop;
    d.look_up_hop();
    return d;
}

void SipDialog::take_answer(const osip_message_t* resp) {
    remote_tag_ = sip_msg_to_tag(resp);
    const std::string target = sip_msg_contact_uri(resp);
    if (!target.empty() && sip_uri_ok(target, nullptr, nullptr)) remote_target_ = target;
    const std::vector<std::string> routes = sip_msg_record_routes(resp);
    route_set_.assign(routes.rbegin(), routes.rend());
    look_up_hop();
}

void SipDialog::retarget(const std::string& target, const std::string& remote_uri, const sockaddr_in& hop) {
    remote_target_ = target;
    remote_uri_ = remote_uri;
    remote_tag_.clear();
    route_set_.clear();
    first_hop_ = hop;
}

bool SipDialog::matches(const osip_message_t* req) const {
    return !call_id_.empty() && sip_msg_call_id(req) == call_id_ && sip_msg_to_tag(req) == local_tag_ &&
           sip_msg_from_tag(req) == remote_tag_;
}

int SipDialog::take_remote_cseq(const osip_message_t* req) {
    const std::optional<unsigned long> cseq = cseq_number(req);
    if (!cseq || (remote_cseq_ && *cseq < *remote_cseq_)) return 500;
    remote_cseq_ = cseq;
    return 0;
}

static bool loose_route(const std::string& uri) {
    return uri.find(";lr") != std::string::npos;
}

SipRequest SipDialog::make_request(const char* method, unsigned cseq) const {
    // With a loose first route the Request-URI is the remote target; a strict
    // one takes the Request-URI's place and the remote target goes last.
    const bool strict = !route_set_.empty() && !loose_route(sip_name_addr_uri(route_set_.front()));
    const std::string uri = strict ? sip_name_addr_uri(route_set_.front()) : remote_target_;
    SipRequest req(method, uri);
    req.add("Via", tp_->via_value(first_hop_, sip_new_branch()));
    req.add("Max-Forwards", "70");
    req.add("From", "<" + local_uri_ + ">;tag=" + local_tag_);
    req.add("To", "<" + remote_uri_ + ">" + (remote_tag_.empty() ? "" : ";tag=" + remote_tag_));
    req.add("Call-ID", call_id_);
    req.add("CSeq", std::to_string(cseq) + " " + method);
    for (size_t i = strict ? 1 : 0; i < route_set_.size(); ++i) req.add("Route", route_set_[i]);
    if (strict) req.add("Route", "<" + remote_target_ + ">");
    return req;
}

std::string SipDialog::hop_uri() const {
    return route_set_.empty() ? remote_target_ : sip_name_addr_uri(route_set_.front());
}

void SipDialog::look_up_hop() {
    std::string host;
    int port = 0;
    sockaddr_in numeric{};
    if (!sip_uri_ok(hop_uri(), &host, &port) || sip_resolve_numeric(host, port, &numeric)) return;
    look_up_host(host);
}

void SipDialog::look_up_host(const std::string& host) {
    SipEndpoint* endpt = tp_ ? tp_->endpoint() : nullptr;
    if (endpt == nullptr) return;
    if (!hop_lookup_.start(endpt->resolver(), host))
        PJ_LOG(4, (THIS_FILE, "Lookup of %s put off: too many under way", host.c_str()));
}

sockaddr_in SipDialog::request_hop() {
    std::string host;
    int port = 0;
    sockaddr_in hop{};
    if (!sip_uri_ok(hop_uri(), &host, &port)) return first_hop_;
    if (sip_resolve_numeric(host, port, &hop)) return hop;
    look_up_host(host);
    return hop_lookup_.found(host, &hop.sin_addr) ? hop : first_hop_;
}
