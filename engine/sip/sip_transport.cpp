#include "engine/sip/sip_transport.h"

#include "engine/sip/sip_name_resolver.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

// Written out by hand: every received request is stamped with its source,
// and inet_ntop formats through sprintf.
std::string sip_addr_host(const sockaddr_in& addr) {
    const std::uint32_t a = ntohl(addr.sin_addr.s_addr);
    char buf[INET_ADDRSTRLEN];
    size_t n = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned octet = (a >> shift) & 0xff;
        if (octet >= 100) buf[n++] = static_cast<char>('0' + octet / 100);
        if (octet >= 10) buf[n++] = static_cast<char>('0' + octet / 10 % 10);
        buf[n++] = static_cast<char>('0' + octet % 10);
        if (shift > 0) buf[n++] = '.';
    }
    return std::string(buf, n);
}

int sip_addr_port(const sockaddr_in& addr) {
    return ntohs(addr.sin_port);
}

bool sip_resolve_numeric(const std::string& host, int port, sockaddr_in* out) {
    if (host.empty() || port < 0 || port > 65535) return false;
    std::memset(out, 0, sizeof(*out));
    out->sin_family = AF_INET;
    out->sin_port = htons(static_cast<uint16_t>(port));
    return inet_pton(AF_INET, host.c_str(), &out->sin_addr) == 1;
}

bool sip_resolve(const std::string& host, int port, sockaddr_in* out) {
    if (sip_resolve_numeric(host, port, out)) return true;
    if (host.empty() || port < 0 || port > 65535) return false;
    return sip_lookup_name(host, &out->sin_addr);
}

std::string SipTransport::published_host(const sockaddr_in& dst) const {
    if (local_.sin_addr.s_addr != htonl(INADDR_ANY)) return sip_addr_host(local_);
    // Bound to every interface: ask the routing table which one reaches dst.
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return "127.0.0.1";
    std::string host = "127.0.0.1";
    sockaddr_in probe = dst;
    if (probe.sin_port == 0) probe.sin_port = htons(5060);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&probe), sizeof(probe)) == 0) {
        sockaddr_in self{};
        socklen_t len = sizeof(self);
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&self), &len) == 0) host = sip_addr_host(self);
    }
    ::close(fd);
    return host;
}

std::string SipTransport::published_hostport(const sockaddr_in& dst) const {
    return published_host(dst) + ":" + std::to_string(local_port());
}

std::string SipTransport::via_value(const sockaddr_in& dst, const std::string& branch) const {
    return "SIP/2.0/" + std::string(type_name()) + " " + published_hostport(dst) + ";rport;branch=" + branch;
}
