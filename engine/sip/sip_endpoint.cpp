#include "engine/sip/sip_endpoint.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <osipparser2/osip_port.h>

#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"
#include "engine/sip/sip_errno.h"
#include "engine/sip/sip_msg_reader.h"
#include "engine/sip/sip_request_check.h"
#include "engine/sip/sip_transport_tcp.h"
#include "engine/sip/sip_uri.h"

static const char* THIS_FILE = "sip_endpoint";

SipEndpoint::SipEndpoint() : tsx_layer_(this) {
    sip_parser_init_once();
    pj_mutex_create_recursive("sip_endpt", &mutex_);
    pj_timer_heap_create(&heap_);
    wake_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    tag_secret_ = sip_random_token(16);
}

SipEndpoint::~SipEndpoint() {
    // A lookup still under way must find no endpoint to post to.
    resolver_.detach();
    stop_worker();
    lock();
    tsx_layer_.terminate_all();
    shutdown_transports();
    unlock();
    {
        std::lock_guard<std::mutex> guard(poll_mutex_);
        posted_.clear();
    }
    pj_timer_heap_destroy(heap_);
    pj_mutex_destroy(mutex_);
    if (wake_fd_ >= 0) ::close(wake_fd_);
}

pj_status_t SipEndpoint::start_worker() {
    if (worker_.joinable()) return PJ_SUCCESS;
    quit_ = false;
    worker_ = std::thread([this] { worker_main(); });
    return PJ_SUCCESS;
}

void SipEndpoint::stop_worker() {
    if (!worker_.joinable()) return;
    quit_ = true;
    wake();
    worker_.join();
}

void SipEndpoint::wake() {
    if (wake_fd_ < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof one);
}

void SipEndpoint::worker_main() {
    while (!quit_) handle_events(50);
}

void SipEndpoint::handle_events(long max_msec) {
    std::vector<pollfd> fds;
    std::vector<unsigned long> ids;
    if (wake_fd_ >= 0) {
        fds.push_back(pollfd{wake_fd_, POLLIN, 0});
        ids.push_back(0);
    }
    {
        std::lock_guard<std::mutex> guard(poll_mutex_);
        for (const auto& [fd, src] : polls_) {
            fds.push_back(pollfd{fd, static_cast<short>(src.want_write ? POLLIN | POLLOUT : POLLIN), 0});
            ids.push_back(src.id);
        }
    }
    pj_time_val next{};
    lock();
    pj_timer_heap_poll(heap_, &next);
    unlock();
    long wait = std::clamp<long>(PJ_TIME_VAL_MSEC(next), 0, max_msec);
    {
        std::lock_guard<std::mutex> guard(poll_mutex_);
        if (!posted_.empty()) wait = 0;
    }
    // A driven clock does not move while we sleep: keep the wait short so a
    // test's clock step is seen quickly.
    if (pj_clock_is_manual()) wait = std::min<long>(wait, 5);
    const int n = ::poll(fds.data(), fds.size(), static_cast<int>(wait));
    if (n > 0) {
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == wake_fd_) {
                std::uint64_t count = 0;
                [[maybe_unused]] const ssize_t n = ::read(wake_fd_, &count, sizeof count);
                continue;
            }
            // An error or hang-up goes to both: the writer finishes a connect
            // or drops its queue, the reader sees the end.
            for (const short wanted : {short(POLLOUT | POLLERR | POLLHUP), short(POLLIN | POLLERR | POLLHUP)}) {
                if ((fds[i].revents & wanted) == 0) continue;
                std::function<void()> handler;
                {
                    std::lock_guard<std::mutex> guard(poll_mutex_);
                    auto it = polls_.find(fds[i].fd);
                    if (it == polls_.end() || it->second.id != ids[i]) break;  // removed meanwhile
                    if (wanted & POLLOUT) {
                        if (!it->second.want_write || !it->second.on_writable) continue;
                        handler = it->second.on_writable;
                    } else {
                        handler = it->second.on_readable;
                    }
                }
                handler();
            }
        }
    }
    lock();
    pj_timer_heap_poll(heap_, nullptr);
    unlock();
    run_posted();
}

void SipEndpoint::post(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> guard(poll_mutex_);
        posted_.push_back(std::move(job));
    }
    wake();
}

void SipEndpoint::run_posted() {
    std::vector<std::function<void()>> jobs;
    {
        std::lock_guard<std::mutex> guard(poll_mutex_);
        jobs.swap(posted_);
    }
    if (jobs.empty()) return;
    pj_mutex_guard guard(mutex_);
    for (auto& job : jobs) job();
}

pj_status_t SipEndpoint::register_module(pjsip_module* mod) {
    PJ_ASSERT_RETURN(mod != nullptr, PJ_EINVAL);
    pj_mutex_guard guard(mutex_);
    if (std::find(modules_.begin(), modules_.end(), mod) != modules_.end()) return PJ_EEXISTS;
    auto pos = std::upper_bound(modules_.begin(), modules_.end(), mod,
                                [](const pjsip_module* a, const pjsip_module* b) { return a->priority < b->priority; });
    modules_.insert(pos, mod);
    PJ_LOG(4, (THIS_FILE, "Module \"%s\" registered", mod->name.c_str()));
    return PJ_SUCCESS;
}

pj_status_t SipEndpoint::unregister_module(pjsip_module* mod) {
    pj_mutex_guard guard(mutex_);
    auto it = std::find(modules_.begin(), modules_.end(), mod);
    if (it == modules_.end()) return PJ_ENOTFOUND;
    modules_.erase(it);
    return PJ_SUCCESS;
}

void SipEndpoint::add_poll(int fd, std::function<void()> on_readable, std::function<void()> on_writable) {
    {
        std::lock_guard<std::mutex> guard(poll_mutex_);
        polls_[fd] = PollSource{next_poll_id_++, std::move(on_readable), std::move(on_writable), false};
    }
    wake();
}

void SipEndpoint::want_writable(int fd, bool on) {
    {
        std::lock_guard<std::mutex> guard(poll_mutex_);
        auto it = polls_.find(fd);
        if (it == polls_.end() || it->second.want_write == on) return;
        it->second.want_write = on;
    }
    if (on) wake();
}

void SipEndpoint::remove_poll(int fd) {
    std::lock_guard<std::mutex> guard(poll_mutex_);
    polls_.erase(fd);
}

pj_status_t SipEndpoint::schedule_timer(pj_timer_entry* entry, long msec) {
    pj_time_val delay{msec / 1000, msec % 1000};
    return pj_timer_heap_schedule(heap_, entry, &delay);
}

void SipEndpoint::cancel_timer(pj_timer_entry* entry) {
    pj_timer_heap_cancel(heap_, entry);
}

void SipEndpoint::add_transport(std::shared_ptr<SipTransport> tp) {
    pj_mutex_guard guard(mutex_);
    transports_.push_back(std::move(tp));
}

void SipEndpoint::remove_transport(SipTransport* tp) {
    pj_mutex_guard guard(mutex_);
    transports_.erase(std::remove_if(transports_.begin(), transports_.end(),
                                     [tp](const std::shared_ptr<SipTransport>& t) { return t.get() == tp; }),
                      transports_.end());
}

std::shared_ptr<SipTransport> SipEndpoint::find_transport(SipTransport* tp) {
    pj_mutex_guard guard(mutex_);
    for (const auto& t : transports_)
        if (t.get() == tp) return t;
    return nullptr;
}

void SipEndpoint::shutdown_transports() {
    pj_mutex_guard guard(mutex_);
    auto all = std::move(transports_);
    transports_.clear();
    for (auto& tp : all) tp->shutdown();
    all.clear();
}

// Records where a request really came from (RFC 3261 18.2.1, RFC 3581).
static void stamp_top_via(osip_message_t* msg, const sockaddr_in& src) {
    osip_via_t* via = nullptr;
    if (osip_message_get_via(msg, 0, &via) < 0 || via == nullptr) return;
    const std::string host = sip_addr_host(src);
    if (via->host == nullptr || host != via->host) {
        osip_generic_param_t* received = nullptr;
        osip_via_param_get_byname(via, const_cast<char*>("received"), &received);
        if (received == nullptr) osip_via_set_received(via, osip_strdup(host.c_str()));
    }
    osip_generic_param_t* rport = nullptr;
    osip_via_param_get_byname(via, const_cast<char*>("rport"), &rport);
    if (rport != nullptr && (rport->gvalue == nullptr || rport->gvalue[0] == '\0')) {
        osip_free(rport->gvalue);
        rport->gvalue = osip_strdup(std::to_string(sip_addr_port(src)).c_str());
    }
    osip_message_force_update(msg);
}

void SipEndpoint::receive_packet(SipTransport* tp, const char* data, size_t len, const sockaddr_in& src) {
    SipReadResult read = sip_msg_read(data, len);
    SipMsgPtr& msg = read.msg;
    if (!msg) {
        PJ_LOG(2, (THIS_FILE, "Dropping %zu bytes from %s:%d: not a valid SIP message (%s)", len,
                   sip_addr_host(src).c_str(), sip_addr_port(src), read.fault.c_str()));
        return;
    }
    pj_mutex_guard guard(mutex_);
    pjsip_rx_data rdata;
    rdata.tp = find_transport(tp);
    if (!rdata.tp) return;  // transport already gone
    rdata.src = src;
    rdata.msg = msg.get();
    if (MSG_IS_REQUEST(msg.get())) {
        stamp_top_via(msg.get(), src);
        // A malformed request that can be addressed is answered 400 naming
        // its fault (RFC 3261 8.2, 21.4.1); the rest is checked as usual.
        SipRequestRefusal refusal;
        if (!read.fault.empty()) {
            refusal.code = 400;
            refusal.reason = read.fault;
        } else {
            refusal = sip_check_request(msg.get(), tp->reliable() ? -1 : read.body_bytes, allow);
        }
        if (refusal.code != 0) {
            PJ_LOG(3, (THIS_FILE, "Refusing %s from %s:%d with %d %s", msg->sip_method, sip_addr_host(src).c_str(),
                       sip_addr_port(src), refusal.code, refusal.reason.c_str()));
            if (std::strcmp(msg->sip_method, "ACK") != 0) {
                SipMsgPtr resp = sip_refusal_response(msg.get(), refusal);
                if (resp) respond_stateless(&rdata, std::move(resp));
            }
            return;
        }
        dispatch_request(&rdata);
    } else {
        dispatch_response(&rdata);
    }
}

void SipEndpoint::dispatch_request(pjsip_rx_data* rdata) {
    if (tsx_layer_.on_rx_request(rdata)) return;
    // Modules may register or unregister while handling; walk a copy.
    const auto modules = modules_;
    for (pjsip_module* mod : modules)
        if (mod->on_rx_request && mod->on_rx_request(rdata)) return;
    if (std::strcmp(rdata->msg->sip_method, "ACK") == 0) return;
    PJ_LOG(4, (THIS_FILE, "Request %s unhandled by any module", rdata->msg->sip_method));
    SipMsgPtr resp = sip_msg_create_response(rdata->msg, 501);
    if (resp) send_response_stateless(rdata, resp.get());
}

void SipEndpoint::dispatch_response(pjsip_rx_data* rdata) {
    if (tsx_layer_.on_rx_response(rdata)) return;
    const auto modules = modules_;
    for (pjsip_module* mod : modules)
        if (mod->on_rx_response && mod->on_rx_response(rdata)) return;
    PJ_LOG(4, (THIS_FILE, "Response %d unmatched; dropped", rdata->msg->status_code));
}

// The port a Via names: 5060 when it names none; false when what it names
// is not a port.
static bool via_port(const osip_via_t* via, int* port) {
    *port = 5060;
    if (via->port == nullptr) return true;
    char* end = nullptr;
    const long p = std::strtol(via->port, &end, 10);
    if (end == via->port || *end != '\0' || p <= 0 || p > 65535) return false;
    *port = static_cast<int>(p);
    return true;
}

bool SipEndpoint::response_route(const pjsip_rx_data* rdata, SipResponseRoute* route) {
    osip_via_t* via = nullptr;
    if (osip_message_get_via(rdata->msg, 0, &via) < 0) via = nullptr;
    int port = 5060;
    const bool port_ok = via != nullptr && via_port(via, &port);
    // Over TCP, a Via of TCP with a port: where a new connection goes.
    route->reconnect = rdata->tp && rdata->tp->type() == SipTransportType::TCP && port_ok && via->protocol &&
                       osip_strcasecmp(via->protocol, "TCP") == 0;
    if (route->reconnect) {
        route->reconnect_dst = rdata->src;  // the received address is where the request came from
        route->reconnect_dst.sin_port = htons(static_cast<uint16_t>(port));
    }
    if (rdata->tp && rdata->tp->reliable()) {
        route->dst = rdata->src;
        return true;
    }
    if (via == nullptr) return false;
    osip_generic_param_t* rport = nullptr;
    osip_via_param_get_byname(via, const_cast<char*>("rport"), &rport);
    if (rport != nullptr) {
        route->dst = rdata->src;
        return true;
    }
    osip_generic_param_t* received = nullptr;
    osip_via_param_get_byname(via, const_cast<char*>("received"), &received);
    const std::string host = (received && received->gvalue) ? received->gvalue : (via->host ? via->host : "");
    // Only numeric hosts: a name in Via is not resolved on the worker thread.
    if (!sip_resolve_numeric(host, port_ok ? port : 5060, &route->dst)) route->dst = rdata->src;
    return true;
}

bool SipEndpoint::response_dest(const pjsip_rx_data* rdata, sockaddr_in* dst) {
    SipResponseRoute route;
    if (!response_route(rdata, &route)) return false;
    *dst = route.dst;
    return true;
}

static bool same_address(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

pj_status_t SipEndpoint::send_over_connection(const sockaddr_in& dst, const std::string& text,
                                              std::shared_ptr<SipTransport>* used, const SipSendLostHandler& on_lost) {
    pj_mutex_guard guard(mutex_);
    std::shared_ptr<SipTransport> listener;
    for (const auto& t : transports_) {
        if (t->type() != SipTransportType::TCP || t->closing()) continue;
        if (same_address(t->remote_addr(), dst)) {
            *used = t;
            return t->send_tracked(text.data(), text.size(), dst, on_lost);
        }
        if (dynamic_cast<SipTcpListener*>(t.get()) != nullptr) listener = t;
    }
    if (!listener) return PJSIP_ETPNOTAVAIL;
    // The listener connects (without waiting for the handshake) and keeps
    // the new connection among ours.
    const pj_status_t status = listener->send_tracked(text.data(), text.size(), dst, on_lost);
    if (status != PJ_SUCCESS) return status;
    for (const auto& t : transports_)
        if (t->type() == SipTransportType::TCP && !t->closing() && same_address(t->remote_addr(), dst)) *used = t;
    return PJ_SUCCESS;
}

// FNV-1a, 64 bits.
static std::uint64_t fnv1a(const std::string& text, std::uint64_t h = 14695981039346656037ULL) {
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

// The same request (and its retransmissions) always gets the same tag.
static std::string stateless_tag(const osip_message_t* req, const std::string& secret) {
    std::string id = secret;
    for (const std::string& part :
         {sip_msg_call_id(req), sip_msg_from_tag(req), sip_msg_top_branch(req), sip_msg_top_sent_by(req),
          std::string(req->cseq ? req->cseq->number : ""), std::string(req->sip_method ? req->sip_method : "")})
        id += "|" + part;
    char tag[17];
    std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(fnv1a(id)));
    return tag;
}

pj_status_t SipEndpoint::send_response_stateless(pjsip_rx_data* rdata, osip_message_t* resp) {
    SipResponseRoute route;
    if (!response_route(rdata, &route) || !rdata->tp) return PJ_EINVAL;
    osip_generic_param_t* tag = nullptr;
    if (resp->to && sip_msg_to_tag(rdata->msg).empty() && osip_to_get_tag(resp->to, &tag) == OSIP_SUCCESS && tag) {
        osip_free(tag->gvalue);
        tag->gvalue = osip_strdup(stateless_tag(rdata->msg, tag_secret_).c_str());
        osip_message_force_update(resp);
    }
    const std::string text = sip_msg_print(resp);
    if (text.empty()) return PJ_EINVAL;
    // The request's connection is gone: the answer opens another (RFC 3261
    // 18.2.2), as a transaction's would.
    if (rdata->tp->closing() && route.reconnect) {
        std::shared_ptr<SipTransport> used;
        return send_over_connection(route.reconnect_dst, text, &used);
    }
    return rdata->tp->send(text.data(), text.size(), route.dst);
}

pj_status_t SipEndpoint::respond_stateless(pjsip_rx_data* rdata, SipMsgPtr resp) {
    if (!resp || std::strcmp(rdata->msg->sip_method, "ACK") == 0) return PJ_EINVALIDOP;
    pj_mutex_guard guard(mutex_);
    return send_response_stateless(rdata, resp.get());
}

pj_status_t SipEndpoint::respond(pjsip_rx_data* rdata, SipMsgPtr resp) {
    if (std::strcmp(rdata->msg->sip_method, "ACK") == 0) return PJ_EINVALIDOP;
    pj_mutex_guard guard(mutex_);
    auto tsx = tsx_layer_.create_uas(rdata);
    if (!tsx) return send_response_stateless(rdata, resp.get());
    return tsx->send_response(std::move(resp));
}
