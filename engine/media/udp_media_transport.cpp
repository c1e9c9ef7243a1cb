#include "engine/media/udp_media_transport.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"

namespace media {

namespace {

constexpr const char* kSender = "media_udp";
constexpr int kPortAttempts = 100;

int bind_udp(const std::string& addr, std::uint16_t port, int* err) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *err = errno;
        return -1;
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (addr.empty() || ::inet_pton(AF_INET, addr.c_str(), &sa.sin_addr) != 1) sa.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        *err = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string text_of(const sockaddr_in& a) {
    char host[INET_ADDRSTRLEN] = "?";
    ::inet_ntop(AF_INET, &a.sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(a.sin_port));
}

bool make_addr(const std::string& addr, std::uint16_t port, sockaddr_in* out) {
    *out = sockaddr_in{};
    out->sin_family = AF_INET;
    out->sin_port = htons(port);
    return ::inet_pton(AF_INET, addr.c_str(), &out->sin_addr) == 1;
}

}  // namespace

pj_status_t UdpMediaTransport::create(const std::string& bind_addr, std::uint16_t rtp_port,
                                      std::unique_ptr<UdpMediaTransport>* out) {
    PJ_ASSERT_RETURN(out && rtp_port < 65535, PJ_EINVAL);
    std::unique_ptr<UdpMediaTransport> t(new UdpMediaTransport());
    int err = 0;
    // Port 0 asks for any free pair: the system draws the RTP port, and a draw
    // whose next port is taken is given back for another.
    const int draws = rtp_port == 0 ? kPortAttempts : 1;
    for (int i = 0; i < draws; ++i) {
        const int rtp_fd = bind_udp(bind_addr, rtp_port, &err);
        if (rtp_fd < 0) return PJ_STATUS_FROM_OS(err);
        sockaddr_in sa{};
        socklen_t sl = sizeof sa;
        ::getsockname(rtp_fd, reinterpret_cast<sockaddr*>(&sa), &sl);
        const std::uint16_t port = ntohs(sa.sin_port);
        const int rtcp_fd = port == 65535 ? -1 : bind_udp(bind_addr, static_cast<std::uint16_t>(port + 1), &err);
        if (rtcp_fd >= 0) {
            t->rtp_fd_ = rtp_fd;
            t->rtcp_fd_ = rtcp_fd;
            t->rtp_port_ = port;
            break;
        }
        ::close(rtp_fd);
        if (port == 65535) err = EADDRINUSE;
    }
    if (t->rtp_fd_ < 0) return PJ_STATUS_FROM_OS(err);
    t->wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    t->bind_addr_ = bind_addr;
    *out = std::move(t);
    return PJ_SUCCESS;
}

UdpMediaTransport::~UdpMediaTransport() {
    stop_thread();
    for (int fd : {rtp_fd_, rtcp_fd_, wake_fd_})
        if (fd >= 0) ::close(fd);
}

pj_status_t UdpMediaTransport::attach(const std::string& remote_addr, std::uint16_t remote_rtp,
                                      std::uint16_t remote_rtcp, Receiver on_rtp, Receiver on_rtcp,
                                      const PlayableRtp& playable) {
    sockaddr_in rtp{}, rtcp{};
    if (remote_rtp == 0 || !make_addr(remote_addr, remote_rtp, &rtp)) return PJ_EINVAL;
    make_addr(remote_addr, remote_rtcp ? remote_rtcp : static_cast<std::uint16_t>(remote_rtp + 1), &rtcp);
    std::lock_guard<std::mutex> g(lock_);
    remote_rtp_ = rtp;
    remote_rtcp_ = rtcp;
    named_rtcp_ = rtcp;
    rtp_source_.open(rtp);
    rtcp_source_ = rtcp;
    playable_ = playable;
    rtp_dropped_ = 0;
    rtcp_dropped_ = 0;
    drop_logged_ = false;
    on_rtp_ = std::move(on_rtp);
    on_rtcp_ = std::move(on_rtcp);
    attached_ = true;
    return PJ_SUCCESS;
}

void UdpMediaTransport::detach() {
    std::lock_guard<std::mutex> g(lock_);
    if (attached_ && (rtp_dropped_ || rtcp_dropped_))
        PJ_LOG(4, (kSender, "Port %d: %u RTP and %u RTCP datagrams from other sources than the peer dropped", rtp_port_,
                   rtp_dropped_.load(), rtcp_dropped_.load()));
    attached_ = false;
    on_rtp_ = nullptr;
    on_rtcp_ = nullptr;
}

pj_status_t UdpMediaTransport::send_to(int fd, const sockaddr_in& to, const void* data, std::size_t len) {
    const ssize_t n = ::sendto(fd, data, len, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (n < 0) return PJ_STATUS_FROM_OS(errno);
    return PJ_SUCCESS;
}

pj_status_t UdpMediaTransport::send_rtp(const void* data, std::size_t len) {
    sockaddr_in to;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (!attached_) return PJ_EINVALIDOP;
        to = remote_rtp_;
    }
    return send_to(rtp_fd_, to, data, len);
}

pj_status_t UdpMediaTransport::send_rtcp(const void* data, std::size_t len) {
    sockaddr_in to;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (!attached_) return PJ_EINVALIDOP;
        to = remote_rtcp_;
    }
    return send_to(rtcp_fd_, to, data, len);
}

void UdpMediaTransport::follow_peer(const sockaddr_in& rtp, const sockaddr_in& rtcp) {
    remote_rtp_ = rtp;
    remote_rtcp_ = rtcp;
    rtcp_source_ = rtcp;
}

bool UdpMediaTransport::from_peer(bool rtp, const sockaddr_in& from, const std::uint8_t* data, std::size_t len) {
    if (!rtp) {
        if (same_source(from, rtcp_source_)) return true;
    } else {
        RtpIdentity id;
        const bool plays = playable_.read(data, len, &id);
        switch (rtp_source_.check(from, plays ? &id : nullptr)) {
        case SourceLatch::Verdict::Take:
            return true;
        case SourceLatch::Verdict::Learnt: {
            // Symmetric media: the peer behind NAT is answered where it
            // sends from, and its RTCP is expected on the port above.
            sockaddr_in rtcp = from;
            rtcp.sin_port = htons(static_cast<std::uint16_t>(ntohs(from.sin_port) + 1));
            follow_peer(from, rtcp);
            const SourceLatch::Proof& p = rtp_source_.proof();
            PJ_LOG(4, (kSender,
                       "Port %d: RTP source learnt: %s instead of %s, after %u packets it sent in a row that the "
                       "call would play: SSRC %08x, sequence %u to %u, payload type %u, %s",
                       rtp_port_, text_of(from).c_str(), text_of(rtp_source_.named()).c_str(), p.count, p.ssrc,
                       unsigned{p.first_seq}, unsigned{p.last_seq}, playable_.payload_type(),
                       playable_.scrambled() ? "scrambled with the call's key" : "plain"));
            return true;
        }
        case SourceLatch::Verdict::TakenBack:
            PJ_LOG(4, (kSender, "Port %d: RTP from %s, the address the SDP names, takes the call back from %s",
                       rtp_port_, text_of(from).c_str(), text_of(remote_rtp_).c_str()));
            follow_peer(from, named_rtcp_);
            return true;
        case SourceLatch::Verdict::Drop:
            break;
        }
    }
    ++(rtp ? rtp_dropped_ : rtcp_dropped_);
    if (!drop_logged_) {
        drop_logged_ = true;
        PJ_LOG(4,
               (kSender, "Port %d: %s from %s dropped, the peer is %s (more are counted, not logged)", rtp_port_,
                rtp ? "RTP" : "RTCP", text_of(from).c_str(), text_of(rtp ? rtp_source_.peer() : rtcp_source_).c_str()));
    }
    return false;
}

int UdpMediaTransport::read_socket(int fd, bool rtp) {
    int handled = 0;
    for (;;) {
        sockaddr_in from{};
        socklen_t from_len = sizeof from;
        const ssize_t n =
            ::recvfrom(fd, rx_buf_, sizeof rx_buf_, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &from_len);
        if (n < 0) break;
        ++handled;
        std::lock_guard<std::mutex> g(lock_);
        Receiver& r = rtp ? on_rtp_ : on_rtcp_;
        if (attached_ && r && from_peer(rtp, from, rx_buf_, static_cast<std::size_t>(n)))
            r(rx_buf_, static_cast<std::size_t>(n));
    }
    return handled;
}

int UdpMediaTransport::poll_once(int timeout_ms) {
    pollfd fds[3] = {{rtp_fd_, POLLIN, 0}, {rtcp_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    const int r = ::poll(fds, 3, timeout_ms);
    if (r <= 0) return 0;
    int handled = 0;
    if (fds[0].revents & POLLIN) handled += read_socket(rtp_fd_, true);
    if (fds[1].revents & POLLIN) handled += read_socket(rtcp_fd_, false);
    if (fds[2].revents & POLLIN) {
        std::uint64_t v;
        (void)!::read(wake_fd_, &v, sizeof v);
    }
    return handled;
}

void UdpMediaTransport::start_thread() {
    if (thread_.joinable()) return;
    stop_ = false;
    thread_ = std::thread([this] {
        while (!stop_) poll_once(-1);
    });
}

void UdpMediaTransport::stop_thread() {
    if (!thread_.joinable()) return;
    stop_ = true;
    const std::uint64_t one = 1;
    (void)!::write(wake_fd_, &one, sizeof one);
    thread_.join();
}

pj_status_t MediaTransportPool::create(std::unique_ptr<UdpMediaTransport>* out) {
    pj_status_t last = PJ_EINVAL;
    for (int i = 0; i < kPortAttempts; ++i) {
        if (next_port_ == 0 || next_port_ >= 65534) next_port_ = base_port_;  // wrap back to the configured port
        if (next_port_ == 0 || next_port_ >= 65534) break;
        const std::uint16_t port = next_port_;
        next_port_ = static_cast<std::uint16_t>(port + 2);
        last = UdpMediaTransport::create(bind_addr_, port, out);
        if (last == PJ_SUCCESS) return last;
        PJ_LOG(4, (kSender, "RTP port %d taken, trying the next pair", port));
    }
    return last;
}

}  // namespace media
