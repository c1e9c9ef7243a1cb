#include "UdpPeer.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

UdpPeer::UdpPeer(const char* addr) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    addr_.sin_family = AF_INET;
    inet_pton(AF_INET, addr, &addr_.sin_addr);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr_), sizeof(addr_));
    socklen_t len = sizeof(addr_);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr_), &len);
}

UdpPeer::~UdpPeer() {
    ::close(fd_);
}

int UdpPeer::port() const {
    return ntohs(addr_.sin_port);
}

void UdpPeer::sendTo(const void* data, size_t len, const sockaddr_in& to) const {
    ::sendto(fd_, data, len, 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
}

std::optional<std::vector<std::uint8_t>> UdpPeer::receiveNow() {
    std::vector<std::uint8_t> buf(65536);
    const ssize_t n = ::recv(fd_, buf.data(), buf.size(), MSG_DONTWAIT);
    if (n < 0) return std::nullopt;
    buf.resize(static_cast<size_t>(n));
    return buf;
}

std::optional<std::vector<std::uint8_t>> UdpPeer::receive(int timeoutMs) {
    pollfd pfd{fd_, POLLIN, 0};
    if (::poll(&pfd, 1, timeoutMs) <= 0) return std::nullopt;
    return receiveNow();
}

sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    return a;
}

std::string asText(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}
