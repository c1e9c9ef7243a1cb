// A peer's TCP connection on loopback playing the far end in tests: what
// the engine sends is read without waiting (loopback delivers at once).
#pragma once

#include <netinet/in.h>

#include <string>

class TcpPeer {
public:
    explicit TcpPeer(const sockaddr_in& to);
    ~TcpPeer();
    TcpPeer(const TcpPeer&) = delete;
    TcpPeer& operator=(const TcpPeer&) = delete;
    bool connected() const { return connected_; }
    void send(const std::string& text) const;
    // Reads what has arrived; true once the engine has closed its end.
    bool closedByEngine();
    // Everything the engine sent so far.
    const std::string& received();
    int port() const;

private:
    int fd_;
    bool connected_ = false;
    std::string received_;
};
