#pragma once
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

namespace engine_test {

// A UDP port of the loopback that was free a moment ago, for programs that
// take a port number rather than a socket (the engine's command line, sipp).
inline int freeUdpPort()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

}  // namespace engine_test
