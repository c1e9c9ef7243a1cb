#include "engine/sip/sip_transport_tcp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"
#include "engine/sip/sip_endpoint.h"
#include "engine/sip/sip_errno.h"
#include "engine/sip/sip_msg_reader.h"
#include "engine/sip/sip_transport_udp.h"

static const char* THIS_FILE = "sip_transport_tcp";

namespace {

pj_time_val now_tick() {
    pj_time_val now{};
    pj_gettickcount(&now);
    return now;
}

}  // namespace

SipTcpListener::SipTcpListener(SipEndpoint* endpt) : SipTransport(endpt, SipTransportType::TCP), connections_(endpt) {
    pj_timer_entry_init(&accept_pause_, 0, this, &SipTcpListener::on_accept_pause_end);
}

pj_status_t SipTcpListener::create(SipEndpoint* endpt, const char* addr, int port,
                                   std::shared_ptr<SipTcpListener>* out) {
    if (port < 0 || port > 65535) return PJ_EINVAL;
    std::shared_ptr<SipTcpListener> tp(new SipTcpListener(endpt));
    tp->sock_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (tp->sock_ < 0) return PJ_STATUS_FROM_OS(errno);
    int one = 1;
    setsockopt(tp->sock_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in bind_addr{};
    bind_addr.sin_family = AF_INET;
    bind_addr.sin_port = htons(static_cast<uint16_t>(port));
    if (addr == nullptr || addr[0] == '\0' || inet_pton(AF_INET, addr, &bind_addr.sin_addr) != 1)
        bind_addr.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(tp->sock_, reinterpret_cast<sockaddr*>(&bind_addr), sizeof(bind_addr)) != 0 ||
        ::listen(tp->sock_, 16) != 0)
        return PJ_STATUS_FROM_OS(errno);
    socklen_t len = sizeof(tp->local_);
    getsockname(tp->sock_, reinterpret_cast<sockaddr*>(&tp->local_), &len);
    fcntl(tp->sock_, F_SETFL, fcntl(tp->sock_, F_GETFL) | O_NONBLOCK);
    endpt->add_transport(tp);
    tp->watch_listening_socket();
    PJ_LOG(4, (THIS_FILE, "SIP TCP listener started on %s:%d", sip_addr_host(tp->local_).c_str(), tp->local_port()));
    *out = tp;
    return PJ_SUCCESS;
}

SipTcpListener::~SipTcpListener() {
    shutdown();
}

void SipTcpListener::watch_listening_socket() {
    std::weak_ptr<SipTcpListener> weak = weak_from_this();
    SipEndpoint* endpt = endpt_;
    endpt_->add_poll(sock_, [weak, endpt] {
        pj_mutex_guard guard(endpt->mutex());
        if (auto self = weak.lock()) self->on_accept();
    });
}

void SipTcpListener::pause_accepting() {
    // The listening socket stays readable while the backlog holds a
    // connection nobody can take: polling it now would only spin.
    PJ_LOG(2, (THIS_FILE, "No descriptor left for a TCP connection (%s): not accepting for %ld ms",
               std::strerror(errno), kAcceptPauseMsec));
    endpt_->remove_poll(sock_);
    if (!pj_timer_entry_running(&accept_pause_)) endpt_->schedule_timer(&accept_pause_, kAcceptPauseMsec);
}

void SipTcpListener::on_accept_pause_end(pj_timer_heap_t*, pj_timer_entry* entry) {
    auto* self = static_cast<SipTcpListener*>(entry->user_data);
    if (!self->closing() && self->sock_ >= 0) self->watch_listening_socket();
}

void SipTcpListener::shutdown() {
    set_closing();
    if (sock_ >= 0) {
        {
            pj_mutex_guard guard(endpt_->mutex());
            endpt_->cancel_timer(&accept_pause_);
            connections_.stop();
        }
        endpt_->remove_poll(sock_);
        ::close(sock_);
        sock_ = -1;
    }
}

void SipTcpListener::on_accept() {
    for (int i = 0; i < 16 && !closing(); ++i) {
        sockaddr_in remote{};
        socklen_t len = sizeof(remote);
        const int fd = ::accept4(sock_, reinterpret_cast<sockaddr*>(&remote), &len, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) pause_accepting();
            return;
        }
        connections_.admit(SipTcpConnection::adopt(endpt_, fd, remote));
    }
}

pj_status_t SipTcpListener::send(const char* data, size_t len, const sockaddr_in& dst) {
    return send_tracked(data, len, dst, {});
}

pj_status_t SipTcpListener::send_tracked(const char* data, size_t len, const sockaddr_in& dst,
                                         const SipSendLostHandler& on_lost) {
    if (closing()) return PJSIP_ETPNOTAVAIL;
    // A fresh connection per request: the engine itself only answers over TCP.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return PJ_STATUS_FROM_OS(errno);
    // From the engine's own address when it is bound to one.
    if (local_.sin_addr.s_addr != htonl(INADDR_ANY)) {
        sockaddr_in from = local_;
        from.sin_port = 0;
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof(from)) != 0) {
            const int err = errno;
            ::close(fd);
            return PJ_STATUS_FROM_OS(err);
        }
    }
    const bool at_once = ::connect(fd, reinterpret_cast<const sockaddr*>(&dst), sizeof(dst)) == 0;
    if (!at_once && errno != EINPROGRESS) {
        const int err = errno;
        ::close(fd);
        return PJ_STATUS_FROM_OS(err);
    }
    auto conn =
        at_once ? SipTcpConnection::adopt(endpt_, fd, dst) : SipTcpConnection::adopt_connecting(endpt_, fd, dst);
    if (!connections_.admit(conn)) return PJ_ETOOMANYCONN;
    return conn->send_tracked(data, len, dst, on_lost);
}

SipTcpConnection::SipTcpConnection(SipEndpoint* endpt, int fd)
    : SipTransport(endpt, SipTransportType::TCP), sock_(fd) {}

std::shared_ptr<SipTcpConnection> SipTcpConnection::adopt(SipEndpoint* endpt, int fd, const sockaddr_in& remote) {
    return start(endpt, fd, remote, false);
}

std::shared_ptr<SipTcpConnection> SipTcpConnection::adopt_connecting(SipEndpoint* endpt, int fd,
                                                                     const sockaddr_in& remote) {
    return start(endpt, fd, remote, true);
}

std::shared_ptr<SipTcpConnection> SipTcpConnection::start(SipEndpoint* endpt, int fd, const sockaddr_in& remote,
                                                          bool connecting) {
    std::shared_ptr<SipTcpConnection> conn(new SipTcpConnection(endpt, fd));
    conn->remote_ = remote;
    conn->connecting_ = connecting;
    conn->message_since_ = conn->active_since_ = conn->queue_moved_ = now_tick();
    socklen_t len = sizeof(conn->local_);
    getsockname(fd, reinterpret_cast<sockaddr*>(&conn->local_), &len);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    // A fixed send buffer: grown by the kernel, it would let a peer that
    // never reads hold megabytes of ours, out of reach of the queue's bound.
    int send_buffer = kSocketSendBuffer;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &send_buffer, sizeof(send_buffer));
    endpt->add_transport(conn);
    std::weak_ptr<SipTcpConnection> weak = conn;
    endpt->add_poll(
        fd,
        [weak, endpt] {
            pj_mutex_guard guard(endpt->mutex());
            if (auto self = weak.lock()) self->on_readable();
        },
        [weak, endpt] {
            pj_mutex_guard guard(endpt->mutex());
            if (auto self = weak.lock()) self->on_writable();
        });
    pj_mutex_guard guard(endpt->mutex());
    if (connecting) {
        endpt->want_writable(fd, true);
    } else if (endpt->on_transport_state) {
        endpt->on_transport_state(*conn, true, PJ_SUCCESS);
    }
    return conn;
}

SipTcpConnection::~SipTcpConnection() {
    shutdown();
}

void SipTcpConnection::shutdown() {
    set_closing();
    if (sock_ >= 0) {
        endpt_->remove_poll(sock_);
        ::close(sock_);
        sock_ = -1;
    }
    // The endpoint is going away: nobody is left to hear of losses.
    outq_.clear();
    queued_ = 0;
}

pj_status_t SipTcpConnection::send(const char* data, size_t len, const sockaddr_in& dst) {
    return send_tracked(data, len, dst, {});
}

pj_status_t SipTcpConnection::send_tracked(const char* data, size_t len, const sockaddr_in&,
                                           const SipSendLostHandler& on_lost) {
    if (closing() || sock_ < 0 || refusing_) return PJSIP_ETPNOTAVAIL;
    if (queued_ + len > kMaxQueuedBytes) {
        PJ_LOG(2, (THIS_FILE, "Closing TCP connection to %s:%d: %zu bytes of ours left unread",
                   sip_addr_host(remote_).c_str(), sip_addr_port(remote_), queued_));
        close_now(PJ_ETOOBIG);
        return PJ_ETOOBIG;
    }
    size_t written = 0;
    if (!connecting_ && outq_.empty()) {
        const ssize_t n = ::send(sock_, data, len, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            const pj_status_t status = PJ_STATUS_FROM_OS(errno);
            close_now(status);
            return status;
        }
        written = n > 0 ? static_cast<size_t>(n) : 0;
        if (written == len) {
            note_sent();
            return PJ_SUCCESS;
        }
    }
    if (outq_.empty()) queue_moved_ = now_tick();
    outq_.push_back(Outgoing{std::string(data + written, len - written), 0, on_lost});
    queued_ += len - written;
    endpt_->want_writable(sock_, true);
    return PJ_SUCCESS;
}

void SipTcpConnection::note_sent() {
    // Our own message out counts as life, unless the peer's is half in.
    if (!framer_.holds_partial_message()) waiting_ = false;
    active_since_ = now_tick();
}

void SipTcpConnection::finish_connect() {
    int error = 0;
    socklen_t len = sizeof(error);
    if (getsockopt(sock_, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
    if (error != 0) {
        PJ_LOG(3, (THIS_FILE, "TCP connection to %s:%d failed: %s", sip_addr_host(remote_).c_str(),
                   sip_addr_port(remote_), std::strerror(error)));
        close_now(PJ_STATUS_FROM_OS(error));
        return;
    }
    connecting_ = false;
    socklen_t alen = sizeof(local_);
    getsockname(sock_, reinterpret_cast<sockaddr*>(&local_), &alen);
    if (endpt_->on_transport_state) endpt_->on_transport_state(*this, true, PJ_SUCCESS);
}

void SipTcpConnection::on_writable() {
    auto keep = shared_from_this();
    if (closing() || sock_ < 0) return;
    if (connecting_) {
        finish_connect();
        if (closing()) return;
    }
    flush();
}

void SipTcpConnection::flush() {
    while (!outq_.empty()) {
        Outgoing& head = outq_.front();
        const ssize_t n = ::send(sock_, head.bytes.data() + head.written, head.bytes.size() - head.written,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            close_now(PJ_STATUS_FROM_OS(errno));
            return;
        }
        head.written += static_cast<size_t>(n);
        queued_ -= static_cast<size_t>(n);
        queue_moved_ = now_tick();
        if (head.written == head.bytes.size()) outq_.pop_front();
    }
    if (!outq_.empty()) return;
    endpt_->want_writable(sock_, false);
    if (refusing_) {
        ::shutdown(sock_, SHUT_WR);
        return;
    }
    note_sent();
}

pj_time_val SipTcpConnection::deadline() const {
    const long msec = waiting_ ? SipTcpConnectionTable::kMessageTimeoutMsec : SipTcpConnectionTable::kIdleTimeoutMsec;
    pj_time_val due = waiting_ ? message_since_ : active_since_;
    const pj_time_val span{msec / 1000, msec % 1000};
    PJ_TIME_VAL_ADD(due, span);
    if (connecting_ || !outq_.empty()) {
        // A connect that never completes, or a queue the peer never takes,
        // gets no longer than a message does.
        pj_time_val stuck = queue_moved_;
        const pj_time_val bound{SipTcpConnectionTable::kMessageTimeoutMsec / 1000,
                                SipTcpConnectionTable::kMessageTimeoutMsec % 1000};
        PJ_TIME_VAL_ADD(stuck, bound);
        if (PJ_TIME_VAL_LT(stuck, due)) due = stuck;
    }
    return due;
}

void SipTcpConnection::note_read(bool delivered_any) {
    const pj_time_val now = now_tick();
    if (!framer_.holds_partial_message()) {
        waiting_ = false;
        active_since_ = now;
    } else if (delivered_any || !waiting_) {
        waiting_ = true;
        message_since_ = now;
    }
}

void SipTcpConnection::close_now(pj_status_t reason) {
    if (closed_) return;
    closed_ = true;
    auto keep = shared_from_this();
    std::vector<SipSendLostHandler> lost;
    for (Outgoing& m : outq_)
        if (m.on_lost) lost.push_back(std::move(m.on_lost));
    outq_.clear();
    queued_ = 0;
    shutdown();
    endpt_->remove_transport(this);
    if (endpt_->on_transport_state) endpt_->on_transport_state(*this, false, reason);
    // Told later: the close may come from inside a send of the very
    // transaction that hears it.
    if (!lost.empty())
        endpt_->post([lost = std::move(lost), reason] {
            for (const auto& report : lost) report(reason);
        });
}

void SipTcpConnection::refuse(int code, const char* reason, pj_status_t close_reason) {
    const std::string head = framer_.head();
    SipReadResult read = sip_msg_read(head.data(), head.size());
    const osip_message_t* req = read.msg.get();
    std::string text;
    if (req != nullptr && MSG_IS_REQUEST(req) && req->sip_method != nullptr &&
        std::strcmp(req->sip_method, "ACK") != 0) {
        SipMsgPtr resp = sip_msg_create_response(req, code, reason);
        if (resp) text = sip_msg_print(resp.get());
    }
    if (text.empty() || send(text.data(), text.size(), remote_) != PJ_SUCCESS) {
        close_now(close_reason);
        return;
    }
    // The stream cannot be followed past the message: the rest is read
    // away, and once the answer is out the connection is half closed, so
    // that the peer reads the answer before it sees the end.
    refusing_ = true;
    waiting_ = true;
    message_since_ = now_tick();
    if (outq_.empty()) ::shutdown(sock_, SHUT_WR);
}

bool SipTcpConnection::deliver_complete_messages() {
    std::string message;
    for (;;) {
        switch (framer_.next(&message)) {
        case SipStreamFramer::Cut::Message:
            ++delivered_;
            pjsip_tpmgr_receive_packet(endpt_, this, message.data(), message.size(), remote_);
            if (closing()) return true;
            continue;
        case SipStreamFramer::Cut::More:
            return true;
        case SipStreamFramer::Cut::TooLarge:
            PJ_LOG(2, (THIS_FILE, "Message from %s:%d is longer than %zu bytes: refused",
                       sip_addr_host(remote_).c_str(), sip_addr_port(remote_), framer_.max_message()));
            refuse(513, "Message Too Large", PJ_ETOOBIG);
            return true;
        case SipStreamFramer::Cut::BareCr:
            // RFC 3261 7.5 and 25 end lines with CRLF; over a stream a bare
            // CR leaves the start of the body, and so the next message, in
            // doubt.
            PJ_LOG(2, (THIS_FILE, "Message from %s:%d ends a line with a bare CR: refused",
                       sip_addr_host(remote_).c_str(), sip_addr_port(remote_)));
            refuse(400, "Bare CR Line End", PJSIP_EINVALIDMSG);
            return true;
        case SipStreamFramer::Cut::Unusable:
            return false;
        }
    }
}

void SipTcpConnection::on_readable() {
    auto keep = shared_from_this();
    if (connecting_) {
        // An error ends the connect before anything can be read.
        finish_connect();
        if (closing()) return;
    }
    char buf[4096];
    for (;;) {
        if (closing()) return;
        const ssize_t n = ::recv(sock_, buf, sizeof(buf), MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            close_now(n == 0 ? PJ_EEOF : PJ_STATUS_FROM_OS(errno));
            return;
        }
        if (n < 0) break;
        if (refusing_) continue;
        framer_.append(buf, static_cast<size_t>(n));
        const unsigned long delivered_before = delivered_;
        const bool usable = deliver_complete_messages();
        note_read(delivered_ != delivered_before);
        if (!usable) {
            PJ_LOG(2, (THIS_FILE, "Closing TCP connection from %s:%d: unusable stream", sip_addr_host(remote_).c_str(),
                       sip_addr_port(remote_)));
            close_now(PJSIP_EINVALIDMSG);
            return;
        }
    }
}
