#include "TcpPeer.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

TcpPeer::TcpPeer(const sockaddr_in& to) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
}

TcpPeer::~TcpPeer() {
    ::close(fd_);
}

void TcpPeer::send(const std::string& text) const {
    ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
}

bool TcpPeer::closedByEngine() {
    char buf[4096];
    for (;;) {
        const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            received_.append(buf, static_cast<size_t>(n));
            continue;
        }
        return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }
}

const std::string& TcpPeer::received() {
    closedByEngine();
    return received_;
}

int TcpPeer::port() const {
    sockaddr_in me{};
    socklen_t len = sizeof me;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&me), &len);
    return ntohs(me.sin_port);
}
