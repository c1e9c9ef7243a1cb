// Stopping and starting the engine while calls keep arriving: the worker is
// busy with requests, ring tones and answers when the main thread tears the
// library down, and nothing it holds may be used after it is gone.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "EngineFixture.h"
#include "engine/pjsua/pjsua.h"
#include "localservice/sip/KsCodec.h"

using namespace std::chrono_literals;

namespace engine_test {
namespace {

std::string invite(int port, int n) {
    const std::string host = "127.0.0.1:" + std::to_string(port);
    const std::string tag = "load" + std::to_string(n);
    const std::string sdp =
        "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
        "m=audio 40000 RTP/AVP 18\r\na=rtpmap:18 G729/8000\r\n";
    return "INVITE sip:" + std::string(kUser) +
           "@127.0.0.1 SIP/2.0\r\n"
           "Via: SIP/2.0/UDP " +
           host + ";rport;branch=z9hG4bK" + tag +
           "\r\n"
           "Max-Forwards: 70\r\nFrom: <sip:load@" +
           host + ">;tag=" + tag +
           "\r\n"
           "To: <sip:" +
           kUser + "@127.0.0.1>\r\nCall-ID: " + tag +
           "\r\nCSeq: 1 INVITE\r\n"
           "Contact: <sip:load@" +
           host +
           ">\r\nContent-Type: application/sdp\r\n"
           "Content-Length: " +
           std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
}

std::string cancelOf(const std::string& inv) {
    std::string c = "CANCEL" + inv.substr(6, inv.find("Content-Type") - 6);
    c.replace(c.find("CSeq: 1 INVITE"), 14, "CSeq: 1 CANCEL");
    return c + "Content-Length: 0\r\n\r\n";
}

TEST_F(EngineFixture, StopAndStartWhileCallsArrive) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in self{};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof self), 0);
    socklen_t len = sizeof self;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&self), &len);

    std::mutex targetMutex;
    sockaddr_in target{};
    std::atomic<bool> done{false};
    std::thread caller([&] {
        for (int n = 0; !done.load(); ++n) {
            sockaddr_in to;
            {
                std::lock_guard<std::mutex> g(targetMutex);
                to = target;
            }
            if (to.sin_port == 0) {
                std::this_thread::yield();
                continue;
            }
            const std::string inv = invite(ntohs(self.sin_port), n);
            for (const std::string& text : {inv, cancelOf(inv)}) {
                const auto bytes = sipservice::ksEncode(kUser, kPassword, text);
                ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            }
            // Read away the answers so the socket never fills.
            std::uint8_t buf[4096];
            while (::recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
            }
            std::this_thread::sleep_for(200us);
        }
    });

    for (int round = 0; round < 6; ++round) {
        const size_t regs = observer_.registrations().size();
        ASSERT_EQ(start(), 0);
        ASSERT_TRUE(observer_.waitFor([&] { return observer_.registrations().size() > regs; }, 10s));
        {
            std::lock_guard<std::mutex> g(targetMutex);
            target = engineAddress();
        }
        // Let some calls ring and end before the stop cuts in.
        const size_t states = observer_.states().size();
        ASSERT_TRUE(observer_.waitFor([&] { return observer_.states().size() > states + 6; }, 10s));
        app_make_call("13800000006");
        EXPECT_EQ(app_stop_pjsua(), 0);
        EXPECT_EQ(pjsua_get_state(), PJSUA_STATE_NULL);
        {
            std::lock_guard<std::mutex> g(targetMutex);
            target = sockaddr_in{};
        }
        service_.clearDatagrams();
    }
    done = true;
    caller.join();
    ::close(fd);
}

}  // namespace
}  // namespace engine_test
