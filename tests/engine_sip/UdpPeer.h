// A plain UDP socket on loopback playing the far end in tests.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class UdpPeer {
public:
    explicit UdpPeer(const char* addr = "127.0.0.1");
    ~UdpPeer();
    int port() const;
    sockaddr_in address() const { return addr_; }
    void sendTo(const void* data, size_t len, const sockaddr_in& to) const;
    void sendTo(const std::string& text, const sockaddr_in& to) const { sendTo(text.data(), text.size(), to); }
    // What is already queued (loopback delivers at once), without waiting.
    std::optional<std::vector<std::uint8_t>> receiveNow();
    // Waits up to timeoutMs of real time for a datagram.
    std::optional<std::vector<std::uint8_t>> receive(int timeoutMs = 2000);

private:
    int fd_ = -1;
    sockaddr_in addr_{};
};

sockaddr_in loopback(int port);
std::string asText(const std::vector<std::uint8_t>& bytes);
