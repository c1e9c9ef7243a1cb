// TCP transport: a listener on the SIP port and one transport per
// connection. Messages on the stream are delimited by Content-Length; TCP is
// never scrambled.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/base/pj_timer.h"
#include "engine/sip/sip_tcp_connection_table.h"
#include "engine/sip/sip_transport.h"

class SipTcpConnection;

class SipTcpListener : public SipTransport, public std::enable_shared_from_this<SipTcpListener> {
public:
    static pj_status_t create(SipEndpoint* endpt, const char* addr, int port, std::shared_ptr<SipTcpListener>* out);
    ~SipTcpListener() override;
    void shutdown() override;

    // Sends over a connection to dst, connecting first when there is none.
    pj_status_t send(const char* data, size_t len, const sockaddr_in& dst) override;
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

class SipTcpConnection : public SipTransport, public std::enable_shared_from_this<SipTcpConnection> {
public:
    // Takes ownership of a connected socket and starts polling it.
    static std::shared_ptr<SipTcpConnection> adopt(SipEndpoint* endpt, int fd, const sockaddr_in& remote);
    ~SipTcpConnection() override;
    void shutdown() override;

    pj_status_t send(const char* data, size_t len, const sockaddr_in& dst) override;
    void on_readable();
    // Splits complete messages off the front of the stream buffer; false when
    // the stream is beyond repair (the connection is then closed).
    bool deliver_complete_messages();
    // Closes the socket, forgets the transport and tells the endpoint why.
    void close_now(pj_status_t reason);
    // Tick count by which the connection is closed unless it finishes the
    // message it has started (or, with nothing pending, shows some life).
    pj_time_val deadline() const;

private:
    SipTcpConnection(SipEndpoint* endpt, int fd);
    // Moves the deadline after a read: a message begun starts its own clock,
    // everything taken (or only keep-alives) counts as life.
    void note_read(bool delivered_any);
    int sock_ = -1;
    std::string inbuf_;
    // A message is pending (or none came yet on an accepted connection)
    // since message_since_; otherwise the last traffic was at active_since_.
    bool waiting_ = true;
    pj_time_val message_since_{};
    pj_time_val active_since_{};
    unsigned long delivered_ = 0;
};

// Finds where the first message on a stream ends. Returns the message length
// when complete, 0 when more bytes are needed, -1 when the data is unusable
// (headers too long, bad or oversized Content-Length). `skip` receives the
// number of leading CRLF keep-alive bytes to drop first.
long sip_stream_message_length(const char* data, size_t len, size_t* skip);

// Takes one received message; false when no more are wanted now.
using SipStreamMessageHandler = std::function<bool(const char* data, size_t len)>;
// Cuts every complete message off the front of the stream and hands it on,
// until one is incomplete or the handler says stop; false when the stream is
// beyond repair.
bool sip_stream_take_messages(std::string* stream, const SipStreamMessageHandler& deliver);
