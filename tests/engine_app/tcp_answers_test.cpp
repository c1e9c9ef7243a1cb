// Answers to requests that came over TCP go back over TCP (RFC 3261
// 18.2.2): on the request's connection while it is open, whatever the top
// Via names, and over a new connection to the Via's port once it has closed.
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "EngineFixture.h"
#include "engine/sip/sip_tcp_connection_table.h"
#include "localservice/sip/SipText.h"

using namespace std::chrono_literals;

namespace engine_test {
namespace {

class TcpSocket {
public:
    TcpSocket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    explicit TcpSocket(int fd) : fd_(fd) {}
    ~TcpSocket() { close(); }
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;
    int fd() const { return fd_; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    bool connectTo(const sockaddr_in& to) {
        return ::connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    }
    int localPort() const {
        sockaddr_in me{};
        socklen_t len = sizeof me;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&me), &len);
        return ntohs(me.sin_port);
    }
    void send(const std::string& text) { ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL); }
    // Reads until the stream holds an answer starting with `statusLine`
    // whose CSeq is `cseq`; that answer, or nothing after the time-out.
    std::optional<sipservice::SipText> answer(const std::string& statusLine, const std::string& cseq,
                                              std::chrono::milliseconds timeout = 10s) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            for (size_t at = buffer_.find("SIP/2.0 "); at != std::string::npos; at = buffer_.find("SIP/2.0 ", at + 1)) {
                const size_t stop = buffer_.find("\r\n\r\n", at);
                if (stop == std::string::npos) break;
                auto msg = sipservice::parseSipText(buffer_.substr(at, stop + 4 - at));
                if (msg && msg->startLine.rfind(statusLine, 0) == 0 && msg->header("CSeq").value_or("") == cseq)
                    return msg;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) return std::nullopt;
            buffer_.append(buf, static_cast<size_t>(n));
        }
    }

private:
    int fd_;
    std::string buffer_;
};

std::string request(const std::string& method, const std::string& via, const std::string& callId,
                    const std::string& toTag, int cseq, const std::string& branch) {
    return method + " sip:" + kUser +
           "@127.0.0.1 SIP/2.0\r\n"
           "Via: " +
           via + ";branch=z9hG4bK" + branch +
           "\r\n"
           "Max-Forwards: 70\r\nFrom: <sip:peer@127.0.0.1>;tag=tcp-peer\r\n"
           "To: <sip:" +
           kUser + "@127.0.0.1>" + (toTag.empty() ? "" : ";tag=" + toTag) +
           "\r\n"
           "Call-ID: " +
           callId + "\r\nCSeq: " + std::to_string(cseq) + " " + method +
           "\r\n"
           "Contact: <sip:peer@127.0.0.1;transport=tcp>\r\nContent-Length: 0\r\n\r\n";
}

class TcpAnswers : public EngineFixture {
protected:
    long callsEnded() const {
        const auto states = observer_.states();
        return std::count(states.begin(), states.end(), 6);
    }
};

// Over TCP, the top Via's address is not where answers go: here it names
// the test service's UDP port, which must hear none of them.
TEST_F(TcpAnswers, AnswersGoBackOnTheRequestsConnection) {
    startRegistered();
    const sockaddr_in engine = engineAddress();
    long calls = 0;
    for (const std::string proto : {"TCP", "TLS"}) {
        SCOPED_TRACE(proto);
        const std::string via = "SIP/2.0/" + proto + " 127.0.0.1:" + std::to_string(service_.port());
        const std::string id = "tcp-answers-" + proto;
        TcpSocket conn;
        ASSERT_TRUE(conn.connectTo(engine));
        struct Case {
            const char* method;
            const char* toTag;
            const char* status;
        };
        for (const Case& c : {Case{"OPTIONS", "", "SIP/2.0 200"}, Case{"FROBNICATE", "", "SIP/2.0 501"},
                              Case{"BYE", "gone", "SIP/2.0 481"}}) {
            conn.send(request(c.method, via, id + c.method, c.toTag, 1, id + c.method));
            EXPECT_TRUE(conn.answer(c.status, std::string("1 ") + c.method)) << c.method;
        }
        // A call rings and is cancelled: each answer on the connection.
        conn.send(request("INVITE", via, id, "", 1, id));
        EXPECT_TRUE(conn.answer("SIP/2.0 100", "1 INVITE"));
        EXPECT_TRUE(conn.answer("SIP/2.0 180", "1 INVITE"));
        conn.send(request("CANCEL", via, id, "", 1, id));
        EXPECT_TRUE(conn.answer("SIP/2.0 200", "1 CANCEL"));
        const auto terminated = conn.answer("SIP/2.0 487", "1 INVITE");
        ASSERT_TRUE(terminated);
        conn.send(request("ACK", via, id, sipservice::paramOf(terminated->header("To").value_or(""), "tag"), 1, id));
        ++calls;
        ASSERT_TRUE(observer_.waitFor([&] { return callsEnded() == calls; }, 10s));
    }
    for (const auto& d : service_.datagrams()) EXPECT_EQ(d.text.find("tcp-answers-"), std::string::npos) << d.text;
}

// The caller's connection closes while its call rings; its CANCEL comes
// over another. The 487 of the INVITE then comes over a connection the
// engine opens to the port the INVITE's Via names.
TEST_F(TcpAnswers, AnswerAfterTheConnectionClosedOpensANewOne) {
    startRegistered();
    const sockaddr_in engine = engineAddress();
    TcpSocket listener;
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener.fd(), reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    ASSERT_EQ(::listen(listener.fd(), 4), 0);
    const std::string via = "SIP/2.0/TCP 127.0.0.1:" + std::to_string(listener.localPort());

    auto first = std::make_unique<TcpSocket>();
    ASSERT_TRUE(first->connectTo(engine));
    first->send(request("INVITE", via, "tcp-reconnect", "", 1, "tcp-reconnect"));
    ASSERT_TRUE(first->answer("SIP/2.0 180", "1 INVITE"));
    first.reset();
    // The engine has seen the connection go.
    ASSERT_TRUE(observer_.waitFor(
        [&] {
            for (const auto& t : observer_.transports())
                if (t.first != 0) return true;
            return false;
        },
        10s));

    TcpSocket second;
    ASSERT_TRUE(second.connectTo(engine));
    second.send(request("CANCEL", via, "tcp-reconnect", "", 1, "tcp-reconnect"));
    EXPECT_TRUE(second.answer("SIP/2.0 200", "1 CANCEL"));
    pollfd p{listener.fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1) << "the engine opened no connection to the Via's port";
    TcpSocket opened(::accept(listener.fd(), nullptr, nullptr));
    EXPECT_TRUE(opened.answer("SIP/2.0 487", "1 INVITE"));
    EXPECT_TRUE(observer_.waitFor([&] { return callsEnded() == 1; }, 10s));
}

// A call rings over TCP; then as many other connections as the engine keeps
// each send an OPTIONS. None of them pushes out the call's connection: the
// caller's CANCEL still arrives on it and the 487 still reaches the caller,
// who (behind NAT) could be reached no other way.
TEST_F(TcpAnswers, ARingingCallsConnectionOutlastsAFloodOfConnections) {
    startRegistered();
    const sockaddr_in engine = engineAddress();
    const std::string via = "SIP/2.0/TCP 127.0.0.1:9";  // nothing listens there
    TcpSocket caller;
    ASSERT_TRUE(caller.connectTo(engine));
    caller.send(request("INVITE", via, "tcp-flood-call", "", 1, "tcp-flood-call"));
    ASSERT_TRUE(caller.answer("SIP/2.0 100", "1 INVITE"));
    ASSERT_TRUE(caller.answer("SIP/2.0 180", "1 INVITE"));

    const size_t kept = SipTcpConnectionTable::limit_for_file_limit();
    std::vector<std::unique_ptr<TcpSocket>> flood;
    for (size_t i = 0; i < kept; ++i) {
        flood.push_back(std::make_unique<TcpSocket>());
        TcpSocket& other = *flood.back();
        ASSERT_TRUE(other.connectTo(engine)) << i;
        const std::string id = "tcp-flood-" + std::to_string(i);
        other.send(request("OPTIONS", "SIP/2.0/TCP 127.0.0.1:9", id, "", 1, id));
        ASSERT_TRUE(other.answer("SIP/2.0 200", "1 OPTIONS")) << "flood connection " << i << " unanswered";
    }

    caller.send(request("CANCEL", via, "tcp-flood-call", "", 1, "tcp-flood-call"));
    EXPECT_TRUE(caller.answer("SIP/2.0 200", "1 CANCEL")) << "the call's connection was closed";
    const auto terminated = caller.answer("SIP/2.0 487", "1 INVITE");
    ASSERT_TRUE(terminated) << "the caller never heard its call end";
    caller.send(request("ACK", via, "tcp-flood-call", sipservice::paramOf(terminated->header("To").value_or(""), "tag"),
                        1, "tcp-flood-call"));
    EXPECT_TRUE(observer_.waitFor([&] { return callsEnded() == 1; }, 10s));
}

}  // namespace
}  // namespace engine_test
