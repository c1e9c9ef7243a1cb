#include "engine/sip/sip_transport_tcp.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"
#include "engine/sip/sip_endpoint.h"
#include "engine/sip/sip_errno.h"
#include "engine/sip/sip_header_section.h"
#include "engine/sip/sip_msg.h"
#include "engine/sip/sip_transport_udp.h"

static const char* THIS_FILE = "sip_transport_tcp";
static constexpr size_t kMaxHeaderBytes = SIP_MAX_PKT_LEN;

long sip_stream_message_length(const char* data, size_t len, size_t* skip) {
    size_t start = 0;
    while (start < len && (data[start] == '\r' || data[start] == '\n')) ++start;
    *skip = start;
    const char* head = data + start;
    const size_t avail = len - start;
    // The header section is read as the endpoint reads it, so that the two
    // agree on where the headers end and on the length they declare.
    const size_t examined = std::min(avail, kMaxHeaderBytes);
    const SipHeaderSection section(head, examined);
    if (!section.ended()) return avail > kMaxHeaderBytes ? -1 : 0;
    // A CR ending what has arrived may be the first half of a CRLF.
    if (section.body_offset() == avail && head[avail - 1] == '\r') return 0;
    long content_length = -1;
    for (const SipHeaderField& f : section.fields()) {
        if (!sip_header_is(f.name, "Content-Length", "l")) continue;
        if (f.value.empty() || f.value.size() > 10 || f.value.find_first_not_of("0123456789") != std::string::npos)
            return -1;
        const long value = std::stol(f.value);
        if (value > static_cast<long>(SIP_MAX_PKT_LEN) || (content_length >= 0 && value != content_length)) return -1;
        content_length = value;
    }
    const size_t total = section.body_offset() + static_cast<size_t>(std::max(content_length, 0L));
    if (total > SIP_MAX_PKT_LEN) return -1;
    return avail >= total ? static_cast<long>(total) : 0;
}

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
    if (closing()) return PJSIP_ETPNOTAVAIL;
    // A fresh connection per request: the engine itself only answers over TCP.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return PJ_STATUS_FROM_OS(errno);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&dst), sizeof(dst)) != 0) {
        const int err = errno;
        ::close(fd);
        return PJ_STATUS_FROM_OS(err);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    auto conn = SipTcpConnection::adopt(endpt_, fd, dst);
    connections_.admit(conn);
    return conn->send(data, len, dst);
}

SipTcpConnection::SipTcpConnection(SipEndpoint* endpt, int fd)
    : SipTransport(endpt, SipTransportType::TCP), sock_(fd) {}

std::shared_ptr<SipTcpConnection> SipTcpConnection::adopt(SipEndpoint* endpt, int fd, const sockaddr_in& remote) {
    std::shared_ptr<SipTcpConnection> conn(new SipTcpConnection(endpt, fd));
    conn->remote_ = remote;
    conn->message_since_ = conn->active_since_ = now_tick();
    socklen_t len = sizeof(conn->local_);
    getsockname(fd, reinterpret_cast<sockaddr*>(&conn->local_), &len);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    endpt->add_transport(conn);
    std::weak_ptr<SipTcpConnection> weak = conn;
    endpt->add_poll(fd, [weak, endpt] {
        pj_mutex_guard guard(endpt->mutex());
        if (auto self = weak.lock()) self->on_readable();
    });
    endpt->lock();
    if (endpt->on_transport_state) endpt->on_transport_state(*conn, true, PJ_SUCCESS);
    endpt->unlock();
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
}

pj_status_t SipTcpConnection::send(const char* data, size_t len, const sockaddr_in&) {
    if (closing() || sock_ < 0) return PJSIP_ETPNOTAVAIL;
    size_t done = 0;
    while (done < len) {
        const ssize_t n = ::send(sock_, data + done, len - done, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd pfd{sock_, POLLOUT, 0};
                if (::poll(&pfd, 1, 1000) <= 0) return PJ_ETIMEDOUT;
                continue;
            }
            return PJ_STATUS_FROM_OS(errno);
        }
        done += static_cast<size_t>(n);
    }
    // Our own message out counts as life, unless the peer's is half in.
    if (inbuf_.empty()) waiting_ = false;
    active_since_ = now_tick();
    return PJ_SUCCESS;
}

pj_time_val SipTcpConnection::deadline() const {
    const long msec = waiting_ ? SipTcpConnectionTable::kMessageTimeoutMsec : SipTcpConnectionTable::kIdleTimeoutMsec;
    pj_time_val due = waiting_ ? message_since_ : active_since_;
    const pj_time_val span{msec / 1000, msec % 1000};
    PJ_TIME_VAL_ADD(due, span);
    return due;
}

void SipTcpConnection::note_read(bool delivered_any) {
    const pj_time_val now = now_tick();
    if (inbuf_.empty()) {
        waiting_ = false;
        active_since_ = now;
    } else if (delivered_any || !waiting_) {
        waiting_ = true;
        message_since_ = now;
    }
}

void SipTcpConnection::close_now(pj_status_t reason) {
    auto keep = shared_from_this();
    shutdown();
    endpt_->remove_transport(this);
    if (endpt_->on_transport_state) endpt_->on_transport_state(*this, false, reason);
}

bool sip_stream_take_messages(std::string* stream, const SipStreamMessageHandler& deliver) {
    for (;;) {
        size_t skip = 0;
        const long msg_len = sip_stream_message_length(stream->data(), stream->size(), &skip);
        if (msg_len < 0) return false;
        if (msg_len == 0) {
            stream->erase(0, skip);
            return true;
        }
        const std::string message = stream->substr(skip, static_cast<size_t>(msg_len));
        stream->erase(0, skip + static_cast<size_t>(msg_len));
        if (!deliver(message.data(), message.size())) return true;
    }
}

bool SipTcpConnection::deliver_complete_messages() {
    return sip_stream_take_messages(&inbuf_, [this](const char* data, size_t len) {
        ++delivered_;
        pjsip_tpmgr_receive_packet(endpt_, this, data, len, remote_);
        return !closing();
    });
}

void SipTcpConnection::on_readable() {
    auto keep = shared_from_this();
    char buf[4096];
    for (;;) {
        const ssize_t n = ::recv(sock_, buf, sizeof(buf), MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            close_now(n == 0 ? PJ_EEOF : PJ_STATUS_FROM_OS(errno));
            return;
        }
        if (n < 0) break;
        inbuf_.append(buf, static_cast<size_t>(n));
        const unsigned long delivered_before = delivered_;
        const bool usable = deliver_complete_messages();
        note_read(delivered_ != delivered_before);
        if (!usable) {
            PJ_LOG(2, (THIS_FILE, "Closing TCP connection from %s:%d: unusable stream", sip_addr_host(remote_).c_str(),
                       sip_addr_port(remote_)));
            close_now(PJSIP_EINVALIDMSG);
            return;
        }
        if (closing()) return;
    }
}
