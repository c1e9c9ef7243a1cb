// TCP transport: a listener on the SIP port and one transport per
// connection. Messages on the stream are delimited by Content-Length; TCP is
// never scrambled.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/sip/sip_transport.h"

class SipTcpConnection;

class SipTcpListener : public SipTransport {
public:
    static pj_status_t create(SipEndpoint* endpt, const char* addr, int port, std::shared_ptr<SipTcpListener>* out);
    ~SipTcpListener() override;
    void shutdown() override;

    // Sends over a connection to dst, connecting first when there is none.
    pj_status_t send(const char* data, size_t len, const sockaddr_in& dst) override;
    void on_accept();

private:
    explicit SipTcpListener(SipEndpoint* endpt);
    int sock_ = -1;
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

private:
    SipTcpConnection(SipEndpoint* endpt, int fd);
    void close_now(pj_status_t reason);
    int sock_ = -1;
    std::string inbuf_;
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
