// Transport base: something that sends SIP text to an address and hands
// received packets to the endpoint.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <functional>
#include <string>

#include "engine/base/pj_types.h"

class SipEndpoint;

enum class SipTransportType { UDP, TCP };

// Told that a message a send took for later was never delivered after all
// (its connection failed or closed first). Runs on the worker under the
// endpoint's lock, never inside the send that took the message.
using SipSendLostHandler = std::function<void(pj_status_t reason)>;

class SipTransport {
public:
    SipTransport(SipEndpoint* endpt, SipTransportType type) : endpt_(endpt), type_(type) {}
    virtual ~SipTransport() = default;
    SipTransport(const SipTransport&) = delete;
    SipTransport& operator=(const SipTransport&) = delete;

    // Sends one message (plain SIP text); the transport adds its own framing.
    virtual pj_status_t send(const char* data, size_t len, const sockaddr_in& dst) = 0;
    // The same, for a transport that may keep the message to write it
    // later: `on_lost` hears when it never goes out. A datagram transport
    // either sends at once or fails here, so it never calls it.
    virtual pj_status_t send_tracked(const char* data, size_t len, const sockaddr_in& dst,
                                     const SipSendLostHandler& on_lost) {
        (void)on_lost;
        return send(data, len, dst);
    }

    SipTransportType type() const { return type_; }
    bool reliable() const { return type_ == SipTransportType::TCP; }
    const char* type_name() const { return type_ == SipTransportType::UDP ? "UDP" : "TCP"; }
    // Bound address (may be 0.0.0.0) and port.
    const sockaddr_in& local_addr() const { return local_; }
    // Address to advertise in Via and Contact for traffic towards `dst`.
    std::string published_host(const sockaddr_in& dst) const;
    int local_port() const { return ntohs(local_.sin_port); }
    // "host:port" of the published host and the local port.
    std::string published_hostport(const sockaddr_in& dst) const;
    // Via of a request sent towards `dst`: "SIP/2.0/UDP host:port;rport;branch=...".
    std::string via_value(const sockaddr_in& dst, const std::string& branch) const;
    // Remote end for connection-oriented transports; zero otherwise.
    const sockaddr_in& remote_addr() const { return remote_; }

    // A closing transport refuses sends and ignores what it reads.
    void set_closing() { closing_ = true; }
    // Stops polling and closes the socket; the endpoint calls it as it goes
    // away, so a transport kept alive elsewhere never touches it again.
    virtual void shutdown() { set_closing(); }
    bool closing() const { return closing_; }
    SipEndpoint* endpoint() const { return endpt_; }

protected:
    SipEndpoint* endpt_;
    SipTransportType type_;
    sockaddr_in local_{};
    sockaddr_in remote_{};
    std::atomic<bool> closing_{false};
};

// "a.b.c.d" of an address, and its port.
std::string sip_addr_host(const sockaddr_in& addr);
int sip_addr_port(const sockaddr_in& addr);
// Resolves a host name or dotted address; false when it cannot. A name may
// wait on the name server: never on the SIP worker, never under the lock.
bool sip_resolve(const std::string& host, int port, sockaddr_in* out);
// A dotted address only; false for a name (and never waits).
bool sip_resolve_numeric(const std::string& host, int port, sockaddr_in* out);
