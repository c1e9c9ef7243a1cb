#pragma once
// RTP/RTCP socket pair of one call: RTP on an even port, RTCP on the next.
// Datagrams are handed to the attached receivers from poll_once() (tests) or
// from the transport's own receive thread, only when they come from the
// peer (see SourceLatch); the rest are counted and dropped. Which RTP would
// play, and so may prove a peer behind NAT, the attached stream says (see
// PlayableRtp).
#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/base/pj_types.h"
#include "engine/media/playable_rtp.h"
#include "engine/media/source_latch.h"

namespace media {

class UdpMediaTransport {
public:
    using Receiver = std::function<void(const std::uint8_t* data, std::size_t len)>;

    // Binds RTP on rtp_port and RTCP on rtp_port + 1 at bind_addr (dotted).
    static pj_status_t create(const std::string& bind_addr, std::uint16_t rtp_port,
                              std::unique_ptr<UdpMediaTransport>* out);
    ~UdpMediaTransport();
    UdpMediaTransport(const UdpMediaTransport&) = delete;
    UdpMediaTransport& operator=(const UdpMediaTransport&) = delete;

    std::uint16_t rtp_port() const { return rtp_port_; }
    std::uint16_t rtcp_port() const { return static_cast<std::uint16_t>(rtp_port_ + 1); }
    const std::string& local_addr() const { return bind_addr_; }

    // Sets where to send and who gets what arrives; remote port 0 for RTCP
    // means RTP port + 1. Each attach is a new remote SDP: the peer is
    // expected at these addresses, may be learnt anew from RTP that
    // `playable` passes, and the counts of dropped datagrams start from zero.
    pj_status_t attach(const std::string& remote_addr, std::uint16_t remote_rtp, std::uint16_t remote_rtcp,
                       Receiver on_rtp, Receiver on_rtcp, const PlayableRtp& playable);
    void detach();

    // Datagrams dropped since the last attach because they did not come
    // from the peer.
    std::uint32_t rtp_dropped() const { return rtp_dropped_.load(); }
    std::uint32_t rtcp_dropped() const { return rtcp_dropped_.load(); }

    pj_status_t send_rtp(const void* data, std::size_t len);
    pj_status_t send_rtcp(const void* data, std::size_t len);

    // Handles what is waiting, waiting up to timeout_ms for the first
    // datagram. Returns the number of datagrams handled.
    int poll_once(int timeout_ms);
    void start_thread();
    void stop_thread();

private:
    UdpMediaTransport() = default;
    pj_status_t send_to(int fd, const sockaddr_in& to, const void* data, std::size_t len);
    int read_socket(int fd, bool rtp);
    // Whether a datagram from `from` goes to the receiver (lock_ held).
    bool from_peer(bool rtp, const sockaddr_in& from, const std::uint8_t* data, std::size_t len);
    // Sends to, and takes RTCP from, where the peer's RTP now comes from:
    // the named addresses, or the learnt one and the port above it.
    void follow_peer(const sockaddr_in& rtp, const sockaddr_in& rtcp);

    std::string bind_addr_;
    std::uint16_t rtp_port_ = 0;
    int rtp_fd_ = -1;
    int rtcp_fd_ = -1;
    int wake_fd_ = -1;
    std::mutex lock_;
    bool attached_ = false;
    sockaddr_in remote_rtp_{};
    sockaddr_in remote_rtcp_{};
    sockaddr_in named_rtcp_{};  // the RTCP address the SDP gives
    Receiver on_rtp_;
    Receiver on_rtcp_;
    PlayableRtp playable_;
    // RTP comes every packet time: a run of ten is a fifth of a second.
    SourceLatch rtp_source_{10};
    // RTCP is taken from the address named, or from the port above a learnt
    // RTP source; it is never learnt on its own, as a peer that sends none
    // would leave that open to anyone.
    sockaddr_in rtcp_source_{};
    std::atomic<std::uint32_t> rtp_dropped_{0};
    std::atomic<std::uint32_t> rtcp_dropped_{0};
    bool drop_logged_ = false;  // one line per attach, not one per datagram
    std::uint8_t rx_buf_[1500];
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Hands out transports from the configured base port, two ports per call,
// skipping pairs that are taken.
class MediaTransportPool {
public:
    MediaTransportPool(std::string bind_addr, std::uint16_t base_port)
        : bind_addr_(std::move(bind_addr)), base_port_(base_port), next_port_(base_port) {}
    pj_status_t create(std::unique_ptr<UdpMediaTransport>* out);
    std::uint16_t next_port() const { return next_port_; }

private:
    std::string bind_addr_;
    std::uint16_t base_port_;
    std::uint16_t next_port_;
};

}  // namespace media
