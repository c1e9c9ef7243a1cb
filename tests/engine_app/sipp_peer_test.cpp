// The engine against a third-party SIP peer (sipp, Debian package
// sip-tester). A small relay between them removes and adds the "KS" framing
// of the SIP datagrams; RTP goes straight to sipp, which echoes it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "EngineFixture.h"
#include "CommandLine.h"
#include "localservice/sip/KsCodec.h"

extern char** environ;

using namespace std::chrono_literals;

namespace engine_test {
namespace {

// The end of every scenario: REGISTERs are answered 200 at once.
const char* const kRegisterAnswer = R"(  <label id="register"/>
  <send><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:];tag=[pid]SIPpTag02[call_number]
[last_Call-ID:]
[last_CSeq:]
[last_Contact:]
Expires: 300
Content-Length: 0

]]></send>
  <label id="end"/>
</scenario>
)";

const std::string kScenario = R"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="phone peer">
  <recv request="REGISTER" optional="true" next="register"/>
  <recv request="INVITE"/>
  <send><![CDATA[
SIP/2.0 100 Trying
[last_Via:]
[last_From:]
[last_To:]
[last_Call-ID:]
[last_CSeq:]
Content-Length: 0

]]></send>
  <send><![CDATA[
SIP/2.0 180 Ringing
[last_Via:]
[last_From:]
[last_To:];tag=[pid]SIPpTag01[call_number]
[last_Call-ID:]
[last_CSeq:]
[last_Record-Route:]
Contact: <sip:[local_ip]:[local_port];transport=[transport]>
Content-Length: 0

]]></send>
  <send retrans="500"><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:];tag=[pid]SIPpTag01[call_number]
[last_Call-ID:]
[last_CSeq:]
[last_Record-Route:]
Contact: <sip:[local_ip]:[local_port];transport=[transport]>
Content-Type: application/sdp
Content-Length: [len]

v=0
o=peer 53655765 2353687637 IN IP[local_ip_type] [local_ip]
s=-
c=IN IP[media_ip_type] [media_ip]
t=0 0
m=audio [media_port] RTP/AVP 18
a=rtpmap:18 G729/8000
a=fmtp:18 annexb=no

]]></send>
  <recv request="ACK"/>
  <recv request="BYE"/>
  <send next="end"><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:]
[last_Call-ID:]
[last_CSeq:]
Content-Length: 0

]]></send>
)" + std::string(kRegisterAnswer);

// sipp answers 100 only and expects the CANCEL: 200 for it, 487 for the
// INVITE, then the ACK of the 487.
const std::string kCancelScenario = R"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="phone peer that never rings">
  <recv request="REGISTER" optional="true" next="register"/>
  <recv request="INVITE"/>
  <send><![CDATA[
SIP/2.0 100 Trying
[last_Via:]
[last_From:]
[last_To:]
[last_Call-ID:]
[last_CSeq:]
Content-Length: 0

]]></send>
  <recv request="CANCEL"/>
  <send><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:];tag=[pid]SIPpTag03[call_number]
[last_Call-ID:]
[last_CSeq:]
Content-Length: 0

]]></send>
  <send><![CDATA[
SIP/2.0 487 Request Terminated
[last_Via:]
[last_From:]
[last_To:];tag=[pid]SIPpTag03[call_number]
[last_Call-ID:]
CSeq: [cseq] INVITE
Content-Length: 0

]]></send>
  <recv request="ACK" next="end"/>
)" + std::string(kRegisterAnswer);

std::string findSipp() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = dir + "/sipp";
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {};
}

int boundUdp(int port, sockaddr_in* addr) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    if (addr) *addr = a;
    return fd;
}

// Unwraps the phone's frames towards sipp and wraps sipp's text towards the
// phone. Records the plain SIP texts both ways.
class FramingRelay {
public:
    FramingRelay(int sippPort, std::string phone, std::string password)
        : phone_(std::move(phone)), password_(std::move(password)) {
        phoneSide_ = boundUdp(0, &phoneSideAddr_);
        peerSide_ = boundUdp(0, nullptr);
        sipp_.sin_family = AF_INET;
        sipp_.sin_port = htons(static_cast<uint16_t>(sippPort));
        inet_pton(AF_INET, "127.0.0.1", &sipp_.sin_addr);
        thread_ = std::thread([this] { run(); });
    }
    ~FramingRelay() {
        quit_ = true;
        thread_.join();
        ::close(phoneSide_);
        ::close(peerSide_);
    }
    int port() const { return ntohs(phoneSideAddr_.sin_port); }
    std::string route() const { return "<sip:127.0.0.1:" + std::to_string(port()) + ";lr>"; }
    bool saw(const std::string& prefix, const std::string& containing = {}) const {
        std::lock_guard<std::mutex> g(mutex_);
        for (const auto& t : texts_)
            if (t.rfind(prefix, 0) == 0 && t.find(containing) != std::string::npos) return true;
        return false;
    }

private:
    void run() {
        std::vector<std::uint8_t> buf(65536);
        while (!quit_) {
            pollfd fds[2] = {{phoneSide_, POLLIN, 0}, {peerSide_, POLLIN, 0}};
            if (::poll(fds, 2, 20) <= 0) continue;
            sockaddr_in from{};
            socklen_t len = sizeof from;
            if (fds[0].revents & POLLIN) {
                const ssize_t n =
                    ::recvfrom(phoneSide_, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
                phone_addr_ = from;
                auto frame = sipservice::ksSplit(buf.data(), static_cast<size_t>(n));
                if (!frame) continue;
                const auto plain = sipservice::ksRc4(password_, frame->cipher.data(), frame->cipher.size());
                const std::string text(plain.begin(), plain.end());
                if (text.find_first_not_of("\r\n") == std::string::npos) continue;  // keep-alive
                remember(text);
                // A proxy on the path stays on it for the dialog.
                std::string out = text;
                if (out.rfind("INVITE ", 0) == 0) out.insert(out.find("\r\n") + 2, "Record-Route: " + route() + "\r\n");
                ::sendto(peerSide_, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&sipp_), sizeof sipp_);
            }
            if (fds[1].revents & POLLIN) {
                const ssize_t n =
                    ::recvfrom(peerSide_, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
                const std::string text(reinterpret_cast<char*>(buf.data()), static_cast<size_t>(n));
                remember(text);
                const auto framed = sipservice::ksEncode(phone_, password_, text);
                ::sendto(phoneSide_, framed.data(), framed.size(), 0, reinterpret_cast<sockaddr*>(&phone_addr_),
                         sizeof phone_addr_);
            }
        }
    }
    void remember(const std::string& text) {
        std::lock_guard<std::mutex> g(mutex_);
        texts_.push_back(text);
    }

    std::string phone_;
    std::string password_;
    int phoneSide_ = -1;
    int peerSide_ = -1;
    sockaddr_in phoneSideAddr_{};
    sockaddr_in sipp_{};
    sockaddr_in phone_addr_{};
    std::atomic<bool> quit_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> texts_;
};

// sipp playing one scenario behind the framing relay; stopped and cleaned up
// when the test ends.
class SippPeer {
public:
    explicit SippPeer(const std::string& scenarioText)
        : sipp_(findSipp()),
          dir_(std::filesystem::temp_directory_path() /
               ("engine-sipp-" + std::to_string(::getpid()) + "-" + std::to_string(++serial_))),
          sippPort_(freeUdpPort()),
          relay_(sippPort_, kUser, kPassword) {
        if (sipp_.empty()) return;
        std::filesystem::create_directories(dir_);
        const auto scenario = dir_ / "peer.xml";
        std::ofstream(scenario) << scenarioText;
        const std::string portText = std::to_string(sippPort_);
        const std::string mediaText = std::to_string(freeUdpPort());
        const std::string errors = (dir_ / "errors.log").string();
        std::vector<std::string> args = {sipp_,      "-sf",        scenario.string(), "-i",   "127.0.0.1", "-p",
                                         portText,   "-mi",        "127.0.0.1",       "-mp",  mediaText,   "-rtp_echo",
                                         "-nostdin", "-trace_err", "-error_file",     errors, "-timeout",  "30s"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, sipp_.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        std::this_thread::sleep_for(300ms);  // sipp binds its sockets
    }
    ~SippPeer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    bool installed() const { return !sipp_.empty(); }
    bool running() const { return pid_ > 0; }
    FramingRelay& relay() { return relay_; }
    // Waits (real time) until the relay saw a text starting with prefix.
    bool waitSaw(const std::string& prefix, const std::string& containing = {}) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!relay_.saw(prefix, containing) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        return relay_.saw(prefix, containing);
    }

private:
    static inline int serial_ = 0;
    std::string sipp_;
    std::filesystem::path dir_;
    int sippPort_;
    FramingRelay relay_;
    pid_t pid_ = 0;
};

TEST_F(EngineFixture, RegistersAndCallsThroughSipp) {
    SippPeer peer(kScenario);
    if (!peer.installed())
        GTEST_SKIP() << "sipp is not installed (Debian package sip-tester); the third-party peer test is skipped";
    ASSERT_TRUE(peer.running());
    FramingRelay& relay = peer.relay();

    app_set_sip_server("127.0.0.1", relay.port());
    app_set_sip_account(kUser, kPassword);
    capture_ = [](std::int16_t* frame, unsigned n, std::uint64_t first) {
        for (unsigned i = 0; i < n; ++i)
            frame[i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 1000.0 * double(first + i) / 16000));
    };
    ASSERT_EQ(start(), 0);
    EXPECT_TRUE(observer_.waitForRegistration(200));

    app_make_call("13800000000");
    EXPECT_TRUE(observer_.waitForState(5));
    EXPECT_TRUE(relay.saw("INVITE sip:13800000000@127.0.0.1:" + std::to_string(relay.port())));
    run(50);
    const auto echoed = run(100);
    EXPECT_GT(std::sqrt(tonePower(echoed, 1000, 16000)), 300.0);

    app_hangup_call(1);
    EXPECT_TRUE(observer_.waitForState(6));
    EXPECT_TRUE(peer.waitSaw("SIP/2.0 200", "BYE"));
    EXPECT_EQ(observer_.states(), (std::vector<int>{1, 3, 4, 5, 6}));
    // The relay's Record-Route is followed: ACK and BYE name it and came through it.
    EXPECT_TRUE(relay.saw("ACK ", "\r\nRoute: " + relay.route() + "\r\n"));
    EXPECT_TRUE(relay.saw("BYE ", "\r\nRoute: " + relay.route() + "\r\n"));
}

// sipp answers 100 only: hanging up sends the CANCEL, sipp's 487 is
// acknowledged, and the call ends.
TEST_F(EngineFixture, CancelsACallSippAnswersOnlyWith100) {
    SippPeer peer(kCancelScenario);
    if (!peer.installed())
        GTEST_SKIP() << "sipp is not installed (Debian package sip-tester); the third-party peer test is skipped";
    ASSERT_TRUE(peer.running());
    FramingRelay& relay = peer.relay();

    app_set_sip_server("127.0.0.1", relay.port());
    app_set_sip_account(kUser, kPassword);
    ASSERT_EQ(start(), 0);
    EXPECT_TRUE(observer_.waitForRegistration(200));

    app_make_call("13800000001");
    ASSERT_TRUE(peer.waitSaw("SIP/2.0 100"));
    app_hangup_call(1);
    EXPECT_TRUE(peer.waitSaw("CANCEL sip:13800000001@127.0.0.1:" + std::to_string(relay.port())));
    EXPECT_TRUE(peer.waitSaw("SIP/2.0 487"));
    EXPECT_TRUE(peer.waitSaw("ACK ", "CSeq: 1 ACK"));
    EXPECT_TRUE(observer_.waitForState(6));
    EXPECT_EQ(observer_.states(), (std::vector<int>{1, 6}));
}

}  // namespace
}  // namespace engine_test
