// The TCP connections of one listener, kept within bounds: a connection that
// leaves a message unfinished (or sends none after connecting) for
// kMessageTimeoutMsec, or stays silent for kIdleTimeoutMsec, is closed, and
// past the limit a new connection takes the place of an idle one: one that
// no transaction or dialog uses. A connection a call uses is never closed to
// make room, since its answers (the 487, the 200, the BYE) can reach a peer
// behind NAT no other way; when every connection is in use, the newcomer is
// refused instead. Everything here runs under the endpoint's lock.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/base/pj_timer.h"

class SipEndpoint;
class SipTcpConnection;

class SipTcpConnectionTable {
public:
    // How long a started message (or a fresh connection) may take to
    // complete: Timer B's 64*T1, as other SIP implementations use.
    static constexpr long kMessageTimeoutMsec = 32000;
    // How long a connection with nothing pending may stay silent.
    static constexpr long kIdleTimeoutMsec = 180000;
    // The most connections ever kept, whatever the file limit.
    static constexpr std::size_t kMaxConnections = 256;

    explicit SipTcpConnectionTable(SipEndpoint* endpt);
    ~SipTcpConnectionTable();
    SipTcpConnectionTable(const SipTcpConnectionTable&) = delete;
    SipTcpConnectionTable& operator=(const SipTcpConnectionTable&) = delete;

    // A quarter of the process's file limit, at most kMaxConnections: the
    // rest stays for RTP ports, files and everything else.
    static std::size_t limit_for_file_limit();
    void set_limit(std::size_t limit);
    std::size_t limit() const { return limit_; }
    // Connections still open.
    std::size_t size();

    // Takes a new connection. When the table is full, the idle connection
    // nearest its time-out is closed first; when none is idle, `conn` is
    // closed at once and false returned.
    bool admit(const std::shared_ptr<SipTcpConnection>& conn);
    // Stops the time-outs (the listener is going away).
    void stop();

private:
    static void on_timer(pj_timer_heap_t* heap, pj_timer_entry* entry);
    void prune();
    // The idle connection nearest its time-out, or conns_.end().
    std::vector<std::weak_ptr<SipTcpConnection>>::iterator nearest_idle();
    void sweep();
    void schedule_sweep(const pj_time_val& due);

    SipEndpoint* endpt_;
    std::vector<std::weak_ptr<SipTcpConnection>> conns_;
    std::size_t limit_;
    pj_timer_entry timer_{};
    pj_time_val due_{};
    bool stopped_ = false;
};
