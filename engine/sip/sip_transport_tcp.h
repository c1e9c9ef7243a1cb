// TCP transport: a listener on the SIP port and one transport per
// connection. Messages on the stream are delimited by Content-Length; TCP is
// never scrambled. Nothing here waits on a peer: connects and writes that
// cannot finish at once go on as the worker sees the socket ready.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "engine/base/pj_timer.h"
#include "engine/sip/sip_msg.h"
#include "engine/sip/sip_stream_framer.h"
#include "engine/sip/sip_tcp_connection_table.h"
#include "engine/sip/sip_transport.h"

class SipTcpConnection;

class SipTcpListener : public SipTransport, public std::enable_shared_from_this<SipTcpListener> {
public:
    static pj_status_t create(SipEndpoint* endpt, const char* addr, int port, std::shared_ptr<SipTcpListener>* out);
    ~SipTcpListener() override;
    void shutdown() override;

    // Sends over a new connection to dst. The connect never waits: the
    // message waits in the connection's queue until the handshake is done.
    // PJ_ETOOMANYCONN when every connection the table holds is in use.
    pj_status_t send(const char* data, size_t len, const sockaddr_in& dst) override;
    pj_status_t send_tracked(const char* data, size_t len, const sockaddr_in& dst,
                             const SipSendLostHandler& on_lost) override;
    void on_accept();
    SipTcpConnectionTable& connections() { return connections_; }

    // How long accepting pauses when the process has no descriptor left for
    // a connection (the pending ones wait in the backlog meanwhile).
    static constexpr long kAcceptPauseMsec = 500;

private:
    explicit SipTcpListener(SipEndpoint* endpt);
    void watch_listening_socket();
    void pause_accepting();
    static void on_accept_pause_end(pj_timer_heap_t* heap, pj_timer_entry* entry);
    int sock_ = -1;
    SipTcpConnectionTable connections_;
    pj_timer_entry accept_pause_{};
};

// Whoever needs a connection holds it: a transaction, a dialog. The endpoint
// holds an open one too; its listener's table and the poller only watch it.
class SipTcpConnection : public SipTransport, public std::enable_shared_from_this<SipTcpConnection> {
public:
    // Takes ownership of a connected socket and starts polling it.
    static std::shared_ptr<SipTcpConnection> adopt(SipEndpoint* endpt, int fd, const sockaddr_in& remote);
    // Takes ownership of a socket whose connect is under way; it counts as
    // connected (and is reported so) once the handshake is done.
    static std::shared_ptr<SipTcpConnection> adopt_connecting(SipEndpoint* endpt, int fd, const sockaddr_in& remote);
    ~SipTcpConnection() override;
    void shutdown() override;

    // Never waits: what the socket does not take now waits in the queue
    // and goes out as the socket becomes writable.
    pj_status_t send(const char* data, size_t len, const sockaddr_in& dst) override;
    pj_status_t send_tracked(const char* data, size_t len, const sockaddr_in& dst,
                             const SipSendLostHandler& on_lost) override;
    void on_readable();
    void on_writable();
    // Closes the socket, forgets the transport and tells the endpoint why;
    // what still waits in the queue is reported lost.
    void close_now(pj_status_t reason);
    // Tick count by which the connection is closed unless it finishes the
    // message it has started (or, with nothing pending, shows some life),
    // or, with bytes queued, unless the queue moves.
    pj_time_val deadline() const;
    bool connecting() const { return connecting_; }
    // Bytes sent but not yet taken by the socket.
    size_t queued_bytes() const { return queued_; }

    // A peer that leaves this much of our messages unread reads too slowly
    // for us: its connection is closed rather than kept growing.
    static constexpr size_t kMaxQueuedBytes = 2 * SIP_MAX_MSG_LEN;
    // What the kernel may hold of ours per connection.
    static constexpr int kSocketSendBuffer = 64 * 1024;

private:
    struct Outgoing {
        std::string bytes;
        size_t written = 0;
        SipSendLostHandler on_lost;
    };
    SipTcpConnection(SipEndpoint* endpt, int fd);
    static std::shared_ptr<SipTcpConnection> start(SipEndpoint* endpt, int fd, const sockaddr_in& remote,
                                                   bool connecting);
    // Hands every complete message to the endpoint; false when the stream
    // cannot go on (the connection is then closed, at once or once its
    // refusal is out).
    bool deliver_complete_messages();
    void finish_connect();
    // Writes what the socket takes from the queue.
    void flush();
    void note_sent();
    // Answers a message the stream cannot be followed past (one past the
    // size bound, 513; one with a bare CR line end, 400) when it can be
    // addressed, then only reads the stream away until it ends (or the
    // message time-out closes it).
    void refuse(int code, const char* reason, pj_status_t close_reason);
    // Moves the deadline after a read: a message begun starts its own clock,
    // everything taken (or only keep-alives) counts as life.
    void note_read(bool delivered_any);
    int sock_ = -1;
    SipStreamFramer framer_;
    // A message is pending (or none came yet on an accepted connection)
    // since message_since_; otherwise the last traffic was at active_since_.
    bool waiting_ = true;
    pj_time_val message_since_{};
    pj_time_val active_since_{};
    unsigned long delivered_ = 0;
    // Outgoing side: the queue, its unwritten bytes and when it last moved.
    std::deque<Outgoing> outq_;
    size_t queued_ = 0;
    pj_time_val queue_moved_{};
    bool connecting_ = false;
    bool refusing_ = false;
    bool closed_ = false;
};
