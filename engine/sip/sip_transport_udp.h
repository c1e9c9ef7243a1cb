// UDP transport: one socket, scrambled from udp_set_scramble on. Sending and
// receiving each have their own buffer, so a send on the main thread and a
// receive on the worker never share storage.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/scramble/ks_frame.h"
#include "engine/sip/sip_transport.h"

// Receive buffer asked for the SIP socket. A burst of requests (a flood of
// OPTIONS, a server retransmitting a batch) arrives while the worker is busy
// with a call or not scheduled; what does not fit is dropped by the kernel
// unseen. A small datagram costs about 1.3 KB of buffer, so 4 MiB (Linux
// grants twice what is asked, up to net.core.rmem_max) holds some 6,500:
// 160 ms at 40,000 a second. The default (208 KiB) holds 166, 4 ms.
constexpr int SIP_UDP_RCVBUF_SIZE = 4 * 1024 * 1024;

class SipUdpTransport : public SipTransport {
public:
    // Binds to addr:port (port 0 = any free port) and starts polling.
    static pj_status_t create(SipEndpoint* endpt, const char* addr, int port, std::shared_ptr<SipUdpTransport>* out);
    ~SipUdpTransport() override;
    void shutdown() override;

    pj_status_t send(const char* data, size_t len, const sockaddr_in& dst) override;
    int socket_fd() const { return sock_; }
    bool scrambling() const { return scramble.enabled.load(std::memory_order_acquire) != 0; }

    // Reads every queued datagram (worker thread).
    void on_readable();

    ks_scramble_config scramble;
    std::mutex send_mutex;
    std::vector<std::uint8_t> send_buf;  // frames are built here
    // Datagrams land and are deciphered here, kRecvBatch slots of one
    // datagram each, taken from the socket with one call.
    static constexpr int kRecvBatch = 16;
    std::vector<std::uint8_t> recv_buf;

    // While the worker answers a batch of datagrams, what it sends is held
    // and leaves with one call into the kernel when the batch is done. Sends
    // from any other thread, or at any other time, leave at once, after what
    // is held: the order of what the engine sends is kept.
    static constexpr int kSendBatch = 16;
    // True when the datagram was held (the worker, inside a batch).
    bool hold(const std::uint8_t* data, size_t len, const sockaddr_in& dst);
    // Sends what is held.
    void send_held();
    // Held datagrams that never left: refused by the kernel, or still held
    // when the socket closed. Each is logged as it is dropped.
    std::uint64_t held_dropped() const { return held_dropped_.load(std::memory_order_relaxed); }

private:
    explicit SipUdpTransport(SipEndpoint* endpt);
    void send_held_locked();
    void drop_held(int index, int error);

    int sock_ = -1;
    std::atomic<std::thread::id> holding_for_{};
    std::mutex held_mutex_;  // the held datagrams, taken before recv_mutex_
    std::vector<std::uint8_t> held_[kSendBatch];
    sockaddr_in held_dst_[kSendBatch]{};
    int held_count_ = 0;
    std::atomic<std::uint64_t> held_dropped_{0};
    // Held while the worker reads the socket (without the endpoint lock),
    // and by shutdown while it closes it.
    std::mutex recv_mutex_;
};

// Switches scrambling on or off with the SIP user written into each frame and
// the password as RC4 key. Lengths over 50 (phone) or 48 (password) are
// refused with a log line; the transport then stays as it was.
void udp_set_scramble(SipUdpTransport* tp, int on, const char* phone, const char* password);
// Sends one message, framed when scrambling is on.
pj_status_t udp_send_msg(SipUdpTransport* tp, const char* data, size_t len, const sockaddr_in* dst, int addr_len);
// The SIP message in one datagram of len bytes: a frame is deciphered in
// place and *pkt_len says how much of buf to parse; false for a runt.
bool udp_datagram_message(const ks_scramble_config* cfg, std::uint8_t* buf, size_t len, size_t* pkt_len);
// Handles one datagram of bytes_read bytes in buf (a buffer of the transport):
// drops runts, unwraps frames, hands the packet to the endpoint.
void udp_on_read_complete(SipUdpTransport* tp, std::uint8_t* buf, long bytes_read, const sockaddr_in& src);

// Hands a received packet to the endpoint's parser and modules.
void pjsip_tpmgr_receive_packet(SipEndpoint* endpt, SipTransport* tp, const char* data, size_t len,
                                const sockaddr_in& src);
