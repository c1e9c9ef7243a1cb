// A peer of the running engine on its own sockets: plain or KS-framed SIP
// over UDP, or plain SIP over one TCP connection. What comes back is read
// as SIP text (the engine frames every datagram it sends).
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace engine_test {

enum class RawTransport { KsUdp, Udp, Tcp };
const char* rawTransportName(RawTransport t);

class RawSipPeer {
public:
    RawSipPeer(RawTransport transport, const sockaddr_in& engine);
    ~RawSipPeer();
    RawSipPeer(const RawSipPeer&) = delete;
    RawSipPeer& operator=(const RawSipPeer&) = delete;

    bool ok() const { return fd_ >= 0; }
    // "127.0.0.1:port" of this peer's socket, for Via.
    std::string sentBy() const;
    // "UDP" or "TCP", for Via.
    const char* viaTransport() const;
    void send(const std::string& text);
    // The next message the engine sent that contains `needle` (a Call-ID, a
    // CSeq...) and starts with `start`; messages read meanwhile that do not
    // match are kept for later calls. Nothing once `timeout` has passed.
    std::optional<std::string> next(const std::string& start, const std::string& needle,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Every message the engine sent that has been read so far and not taken.
    const std::vector<std::string>& unclaimed() const { return kept_; }

private:
    bool readSome(int timeoutMs);

    RawTransport transport_;
    sockaddr_in engine_{};
    int fd_ = -1;
    std::string stream_;  // TCP bytes not yet cut into messages
    std::vector<std::string> kept_;
};

}  // namespace engine_test
