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
#include "localservice/sip/KsCodec.h"

extern char** environ;

using namespace std::chrono_literals;

namespace engine_test {
namespace {

const char* const kScenario = R"(<?xml version="1.0" encoding="ISO-8859-1" ?>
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
  <label id="register"/>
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

std::string findSipp()
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = dir + "/sipp";
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return {};
}

int boundUdp(int port, sockaddr_in* addr)
{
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
    if (addr)
        *addr = a;
    return fd;
}

int freeUdpPort()
{
    sockaddr_in a{};
    const int fd = boundUdp(0, &a);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Unwraps the phone's frames towards sipp and wraps sipp's text towards the
// phone. Records the plain SIP texts both ways.
class FramingRelay {
public:
    FramingRelay(int sippPort, std::string phone, std::string password)
        : phone_(std::move(phone)), password_(std::move(password))
    {
        phoneSide_ = boundUdp(0, &phoneSideAddr_);
        peerSide_ = boundUdp(0, nullptr);
        sipp_.sin_family = AF_INET;
        sipp_.sin_port = htons(static_cast<uint16_t>(sippPort));
        inet_pton(AF_INET, "127.0.0.1", &sipp_.sin_addr);
        thread_ = std::thread([this] { run(); });
    }
    ~FramingRelay()
    {
        quit_ = true;
        thread_.join();
        ::close(phoneSide_);
        ::close(peerSide_);
    }
    int port() const { return ntohs(phoneSideAddr_.sin_port); }
    bool saw(const std::string& prefix, const std::string& containing = {}) const
    {
        std::lock_guard<std::mutex> g(mutex_);
        for (const auto& t : texts_)
            if (t.rfind(prefix, 0) == 0 && t.find(containing) != std::string::npos)
                return true;
        return false;
    }

private:
    void run()
    {
        std::vector<std::uint8_t> buf(65536);
        while (!quit_) {
            pollfd fds[2] = {{phoneSide_, POLLIN, 0}, {peerSide_, POLLIN, 0}};
            if (::poll(fds, 2, 20) <= 0)
                continue;
            sockaddr_in from{};
            socklen_t len = sizeof from;
            if (fds[0].revents & POLLIN) {
                const ssize_t n = ::recvfrom(phoneSide_, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
                phone_addr_ = from;
                auto frame = sipservice::ksSplit(buf.data(), static_cast<size_t>(n));
                if (!frame)
                    continue;
                const auto plain = sipservice::ksRc4(password_, frame->cipher.data(), frame->cipher.size());
                const std::string text(plain.begin(), plain.end());
                if (text.find_first_not_of("\r\n") == std::string::npos)
                    continue;  // keep-alive
                remember(text);
                ::sendto(peerSide_, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&sipp_), sizeof sipp_);
            }
            if (fds[1].revents & POLLIN) {
                const ssize_t n = ::recvfrom(peerSide_, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
                const std::string text(reinterpret_cast<char*>(buf.data()), static_cast<size_t>(n));
                remember(text);
                const auto framed = sipservice::ksEncode(phone_, password_, text);
                ::sendto(phoneSide_, framed.data(), framed.size(), 0, reinterpret_cast<sockaddr*>(&phone_addr_),
                         sizeof phone_addr_);
            }
        }
    }
    void remember(const std::string& text)
    {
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

TEST_F(EngineFixture, RegistersAndCallsThroughSipp)
{
    const std::string sipp = findSipp();
    if (sipp.empty())
        GTEST_SKIP() << "sipp is not installed (Debian package sip-tester); the third-party peer test is skipped";

    const auto dir = std::filesystem::temp_directory_path() / ("engine-sipp-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto scenario = dir / "peer.xml";
    std::ofstream(scenario) << kScenario;

    const int sippPort = freeUdpPort();
    const int mediaPort = freeUdpPort();
    FramingRelay relay(sippPort, kUser, kPassword);

    const std::string portText = std::to_string(sippPort);
    const std::string mediaText = std::to_string(mediaPort);
    const std::string errors = (dir / "errors.log").string();
    std::vector<std::string> args = {sipp, "-sf", scenario.string(), "-i", "127.0.0.1", "-p", portText,
                                     "-mi", "127.0.0.1", "-mp", mediaText, "-rtp_echo", "-nostdin",
                                     "-trace_err", "-error_file", errors, "-timeout", "30s"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, sipp.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    std::this_thread::sleep_for(300ms);  // sipp binds its sockets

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
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!relay.saw("SIP/2.0 200", "BYE") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(relay.saw("SIP/2.0 200", "BYE"));
    EXPECT_EQ(observer_.states(), (std::vector<int>{1, 3, 4, 5, 6}));

    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace engine_test
