#include "engine/sip/sip_transport_udp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"
#include "engine/sip/sip_endpoint.h"
#include "engine/sip/sip_errno.h"
#include "engine/sip/sip_msg.h"

static const char* THIS_FILE = "sip_transport_udp";

// One slot a datagram: the largest message a datagram may carry in the
// largest frame around it, and a byte to spare. A longer datagram is cut
// (and dropped): its message would be refused as too long anyway.
static constexpr size_t kRecvSlot = KS_FRAME_HEADER_SIZE + 255 + SIP_MAX_PKT_LEN + 1;

SipUdpTransport::SipUdpTransport(SipEndpoint* endpt)
    : SipTransport(endpt, SipTransportType::UDP), send_buf(KS_MAX_DATAGRAM), recv_buf(kRecvSlot * kRecvBatch) {}

pj_status_t SipUdpTransport::create(SipEndpoint* endpt, const char* addr, int port,
                                    std::shared_ptr<SipUdpTransport>* out) {
    if (port < 0 || port > 65535) return PJ_EINVAL;
    std::shared_ptr<SipUdpTransport> tp(new SipUdpTransport(endpt));
    tp->sock_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (tp->sock_ < 0) return PJ_STATUS_FROM_OS(errno);
    sockaddr_in bind_addr{};
    bind_addr.sin_family = AF_INET;
    bind_addr.sin_port = htons(static_cast<uint16_t>(port));
    if (addr == nullptr || addr[0] == '\0' || inet_pton(AF_INET, addr, &bind_addr.sin_addr) != 1)
        bind_addr.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(tp->sock_, reinterpret_cast<sockaddr*>(&bind_addr), sizeof(bind_addr)) != 0)
        return PJ_STATUS_FROM_OS(errno);
    // Capped by the system (net.core.rmem_max) without an error; what we
    // got is logged so a short buffer can be told from a slow worker.
    const int wanted = SIP_UDP_RCVBUF_SIZE;
    int granted = 0;
    socklen_t granted_len = sizeof(granted);
    ::setsockopt(tp->sock_, SOL_SOCKET, SO_RCVBUF, &wanted, sizeof(wanted));
    ::getsockopt(tp->sock_, SOL_SOCKET, SO_RCVBUF, &granted, &granted_len);
    PJ_LOG(4, (THIS_FILE, "SIP UDP receive buffer %d KiB (%d KiB asked)", granted / 1024, wanted / 1024));
    socklen_t len = sizeof(tp->local_);
    getsockname(tp->sock_, reinterpret_cast<sockaddr*>(&tp->local_), &len);
    fcntl(tp->sock_, F_SETFL, fcntl(tp->sock_, F_GETFL) | O_NONBLOCK);
    endpt->add_transport(tp);
    std::weak_ptr<SipUdpTransport> weak = tp;
    endpt->add_poll(tp->sock_, [weak] {
        if (auto self = weak.lock()) self->on_readable();
    });
    PJ_LOG(4, (THIS_FILE, "SIP UDP transport started on %s:%d", sip_addr_host(tp->local_).c_str(), tp->local_port()));
    *out = tp;
    return PJ_SUCCESS;
}

SipUdpTransport::~SipUdpTransport() {
    shutdown();
}

void SipUdpTransport::shutdown() {
    set_closing();
    std::lock_guard<std::mutex> guard(recv_mutex_);
    if (sock_ >= 0) {
        endpt_->remove_poll(sock_);
        ::close(sock_);
        sock_ = -1;
    }
}

pj_status_t SipUdpTransport::send(const char* data, size_t len, const sockaddr_in& dst) {
    return udp_send_msg(this, data, len, &dst, sizeof(dst));
}

void SipUdpTransport::on_readable() {
    // Drain what is queued, but leave the loop now and then for the timers.
    // Runs without the endpoint lock: reading, deciphering and parsing
    // happen outside it, and each message takes it for its own dispatch.
    // Datagrams are taken a batch a call: under a flood the calls into the
    // kernel, not the messages, were most of the work.
    holding_for_.store(std::this_thread::get_id());
    struct SendHeldOnExit {
        SipUdpTransport* tp;
        ~SendHeldOnExit() {
            tp->holding_for_.store(std::thread::id());
            tp->send_held();
        }
    } send_held_on_exit{this};
    mmsghdr headers[kRecvBatch];
    iovec slots[kRecvBatch];
    sockaddr_in sources[kRecvBatch];
    for (int taken = 0; taken < 64 && !closing();) {
        for (int i = 0; i < kRecvBatch; ++i) {
            slots[i] = {recv_buf.data() + static_cast<size_t>(i) * kRecvSlot, kRecvSlot - 1};
            headers[i] = {};
            headers[i].msg_hdr.msg_name = &sources[i];
            headers[i].msg_hdr.msg_namelen = sizeof(sources[i]);
            headers[i].msg_hdr.msg_iov = &slots[i];
            headers[i].msg_hdr.msg_iovlen = 1;
        }
        int n = -1;
        {
            std::lock_guard<std::mutex> guard(recv_mutex_);
            if (sock_ < 0) return;
            n = ::recvmmsg(sock_, headers, kRecvBatch, MSG_DONTWAIT, nullptr);
        }
        if (n <= 0) return;
        for (int i = 0; i < n && !closing(); ++i) {
            if (headers[i].msg_hdr.msg_flags & MSG_TRUNC) {
                PJ_LOG(2, (THIS_FILE, "Dropping a datagram from %s:%d: message too long for a datagram",
                           sip_addr_host(sources[i]).c_str(), sip_addr_port(sources[i])));
                continue;
            }
            udp_on_read_complete(this, static_cast<std::uint8_t*>(slots[i].iov_base),
                                 static_cast<long>(headers[i].msg_len), sources[i]);
        }
        if (n < kRecvBatch) return;  // the queue is empty
        taken += n;
    }
}

bool SipUdpTransport::hold(const std::uint8_t* data, size_t len, const sockaddr_in& dst) {
    if (holding_for_.load() != std::this_thread::get_id()) {
        send_held();  // what the worker holds goes first
        return false;
    }
    std::lock_guard<std::mutex> held(held_mutex_);
    if (held_count_ == kSendBatch) send_held_locked();
    held_[held_count_].assign(data, data + len);
    held_dst_[held_count_] = dst;
    ++held_count_;
    return true;
}

void SipUdpTransport::send_held() {
    std::lock_guard<std::mutex> held(held_mutex_);
    send_held_locked();
}

void SipUdpTransport::send_held_locked() {
    if (held_count_ == 0) return;
    mmsghdr headers[kSendBatch];
    iovec parts[kSendBatch];
    for (int i = 0; i < held_count_; ++i) {
        parts[i] = {held_[i].data(), held_[i].size()};
        headers[i] = {};
        headers[i].msg_hdr.msg_name = &held_dst_[i];
        headers[i].msg_hdr.msg_namelen = sizeof(held_dst_[i]);
        headers[i].msg_hdr.msg_iov = &parts[i];
        headers[i].msg_hdr.msg_iovlen = 1;
    }
    std::lock_guard<std::mutex> guard(recv_mutex_);
    // A datagram the kernel refuses is lost as one sendto's would be; the
    // rest still go.
    int at = 0;
    while (sock_ >= 0 && at < held_count_) {
        const int sent = ::sendmmsg(sock_, headers + at, static_cast<unsigned>(held_count_ - at), 0);
        if (sent > 0) {
            at += sent;
        } else {
            drop_held(at, errno);
            ++at;
        }
    }
    for (; at < held_count_; ++at) drop_held(at, EBADF);  // the socket closed meanwhile
    held_count_ = 0;
}

void SipUdpTransport::drop_held(int index, int error) {
    held_dropped_.fetch_add(1, std::memory_order_relaxed);
    char reason[128];
    PJ_LOG(2, (THIS_FILE, "Dropping a held datagram of %zu bytes to %s:%d: %s", held_[index].size(),
               sip_addr_host(held_dst_[index]).c_str(), sip_addr_port(held_dst_[index]),
               strerror_r(error, reason, sizeof reason)));
}

void udp_set_scramble(SipUdpTransport* tp, int on, const char* phone, const char* password) {
    if (tp == nullptr) return;
    // Hold the send lock so no frame is built from a half-written key.
    std::lock_guard<std::mutex> guard(tp->send_mutex);
    ks_scramble_set(&tp->scramble, on, phone ? phone : "", password ? password : "");
}

pj_status_t udp_send_msg(SipUdpTransport* tp, const char* data, size_t len, const sockaddr_in* dst, int addr_len) {
    if (tp == nullptr || dst == nullptr || addr_len < static_cast<int>(sizeof(sockaddr_in))) return PJ_EINVAL;
    if (tp->closing()) return PJSIP_ETPNOTAVAIL;
    const sockaddr* to = reinterpret_cast<const sockaddr*>(dst);
    if (!tp->scrambling()) {
        if (tp->hold(reinterpret_cast<const std::uint8_t*>(data), len, *dst)) return PJ_SUCCESS;
        const ssize_t sent = ::sendto(tp->socket_fd(), data, len, 0, to, sizeof(sockaddr_in));
        return sent < 0 ? PJ_STATUS_FROM_OS(errno) : PJ_SUCCESS;
    }
    std::lock_guard<std::mutex> guard(tp->send_mutex);
    size_t frame_len = 0;
    const pj_status_t status =
        ks_frame_wrap(&tp->scramble, data, len, tp->send_buf.data(), tp->send_buf.size(), &frame_len);
    if (status != PJ_SUCCESS) {
        PJ_LOG(2, (THIS_FILE, "message of %zu bytes does not fit in one frame", len));
        return PJSIP_EMSGTOOLONG;
    }
    if (tp->hold(tp->send_buf.data(), frame_len, *dst)) return PJ_SUCCESS;
    const ssize_t sent = ::sendto(tp->socket_fd(), tp->send_buf.data(), frame_len, 0, to, sizeof(sockaddr_in));
    return sent < 0 ? PJ_STATUS_FROM_OS(errno) : PJ_SUCCESS;
}

bool udp_datagram_message(const ks_scramble_config* cfg, std::uint8_t* buf, size_t len, size_t* pkt_len) {
    // Anything of 32 bytes or less cannot be SIP, framed or not.
    return ks_frame_unwrap(cfg, buf, len, pkt_len) != KS_UNWRAP_IGNORE;
}

void udp_on_read_complete(SipUdpTransport* tp, std::uint8_t* buf, long bytes_read, const sockaddr_in& src) {
    if (tp == nullptr || tp->closing() || bytes_read <= 0) return;
    size_t pkt_len = 0;
    if (!udp_datagram_message(&tp->scramble, buf, static_cast<size_t>(bytes_read), &pkt_len)) return;
    // A datagram's message stays small (RFC 3261 18.1.1 sends large ones
    // over TCP), and one that is not cannot be answered reliably either.
    if (pkt_len > SIP_MAX_PKT_LEN) {
        PJ_LOG(2, (THIS_FILE, "Dropping %zu bytes from %s:%d: message too long for a datagram", pkt_len,
                   sip_addr_host(src).c_str(), sip_addr_port(src)));
        return;
    }
    pjsip_tpmgr_receive_packet(tp->endpoint(), tp, reinterpret_cast<const char*>(buf), pkt_len, src);
}

void pjsip_tpmgr_receive_packet(SipEndpoint* endpt, SipTransport* tp, const char* data, size_t len,
                                const sockaddr_in& src) {
    if (endpt == nullptr || len == 0) return;
    endpt->receive_packet(tp, data, len, src);
}
