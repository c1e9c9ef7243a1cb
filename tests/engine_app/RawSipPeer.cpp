#include "RawSipPeer.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "EngineFixture.h"
#include "localservice/sip/KsCodec.h"

namespace engine_test {

const char* rawTransportName(RawTransport t) {
    switch (t) {
    case RawTransport::KsUdp:
        return "KS-UDP";
    case RawTransport::Udp:
        return "UDP";
    case RawTransport::Tcp:
        return "TCP";
    }
    return "";
}

RawSipPeer::RawSipPeer(RawTransport transport, const sockaddr_in& engine) : transport_(transport), engine_(engine) {
    const bool tcp = transport == RawTransport::Tcp;
    fd_ = ::socket(AF_INET, (tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    sockaddr_in me{};
    me.sin_family = AF_INET;
    me.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!tcp) {
        // A flood's answers may arrive faster than the test reads them.
        const int size = 4 * 1024 * 1024;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&me), sizeof me) != 0 ||
        (tcp && ::connect(fd_, reinterpret_cast<const sockaddr*>(&engine_), sizeof engine_) != 0)) {
        ::close(fd_);
        fd_ = -1;
    }
}

RawSipPeer::~RawSipPeer() {
    if (fd_ >= 0) ::close(fd_);
}

std::string RawSipPeer::sentBy() const {
    sockaddr_in me{};
    socklen_t len = sizeof me;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&me), &len);
    return "127.0.0.1:" + std::to_string(ntohs(me.sin_port));
}

const char* RawSipPeer::viaTransport() const {
    return transport_ == RawTransport::Tcp ? "TCP" : "UDP";
}

void RawSipPeer::send(const std::string& text) {
    if (transport_ == RawTransport::KsUdp) {
        const auto frame = sipservice::ksEncode(kUser, kPassword, text);
        ::sendto(fd_, frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr*>(&engine_), sizeof engine_);
    } else if (transport_ == RawTransport::Udp) {
        ::sendto(fd_, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&engine_), sizeof engine_);
    } else {
        ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
    }
}

bool RawSipPeer::readSome(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    std::vector<std::uint8_t> buf(65536);
    const ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
    if (n <= 0) return false;
    if (transport_ != RawTransport::Tcp) {
        if (auto frame = sipservice::ksSplit(buf.data(), static_cast<size_t>(n))) {
            const auto plain = sipservice::ksRc4(kPassword, frame->cipher.data(), frame->cipher.size());
            kept_.emplace_back(plain.begin(), plain.end());
        } else {
            kept_.emplace_back(buf.begin(), buf.begin() + n);
        }
        return true;
    }
    stream_.append(buf.begin(), buf.begin() + n);
    for (;;) {
        const size_t head = stream_.find("\r\n\r\n");
        if (head == std::string::npos) break;
        size_t body = 0;
        const size_t cl = stream_.find("\r\nContent-Length:");
        if (cl != std::string::npos && cl < head) body = std::strtoul(stream_.c_str() + cl + 17, nullptr, 10);
        if (stream_.size() < head + 4 + body) break;
        kept_.push_back(stream_.substr(0, head + 4 + body));
        stream_.erase(0, head + 4 + body);
    }
    return true;
}

std::optional<std::string> RawSipPeer::next(const std::string& start, const std::string& needle,
                                            std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        for (auto it = kept_.begin(); it != kept_.end(); ++it) {
            if (it->rfind(start, 0) == 0 && it->find(needle) != std::string::npos) {
                std::string found = *it;
                kept_.erase(it);
                return found;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        readSome(static_cast<int>(left.count()));
    }
}

}  // namespace engine_test
