// Connections held open against the engine's TCP port, more than its file
// limit allows, cost it neither its UDP and TCP answers nor its calls' RTP
// ports, and leave its CPU idle; neither does a process out of descriptors.
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "EngineFixture.h"
#include "HeldConnections.h"
#include "engine/app/pjsua_app_common.h"
#include "engine/base/pj_log.h"
#include "localservice/sip/KsCodec.h"

using namespace std::chrono_literals;

namespace engine_test {
namespace {

rlim_t openDescriptors() {
    rlim_t open = 0;
    for (int fd = 0; fd < 4096; ++fd)
        if (::fcntl(fd, F_GETFD) != -1) ++open;
    return open;
}

// Lowers the soft file limit so that `headroom` descriptors are left (new
// ones take the lowest free numbers), and puts it back.
class LoweredFileLimit {
public:
    explicit LoweredFileLimit(rlim_t headroom) {
        getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = openDescriptors() + headroom;
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~LoweredFileLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }

private:
    rlimit saved_{};
};

// Takes every descriptor left under the file limit, and gives them back.
class AllDescriptorsTaken {
public:
    AllDescriptorsTaken() {
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held_.push_back(fd);
    }
    ~AllDescriptorsTaken() {
        for (int fd : held_) ::close(fd);
    }

private:
    std::vector<int> held_;
};

// The share of one core this process used over a stretch of real time (the
// test thread sleeps meanwhile, so it is the engine's).
double cpuShareOver(std::chrono::milliseconds window) {
    timespec cpu0{}, cpu1{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
    const auto wall0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(window);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const double cpu = double(cpu1.tv_sec - cpu0.tv_sec) + double(cpu1.tv_nsec - cpu0.tv_nsec) / 1e9;
    return cpu / wall;
}

std::string options(const std::string& transport, int port, const std::string& tag) {
    const std::string host = "127.0.0.1:" + std::to_string(port);
    return "OPTIONS sip:" + std::string(kUser) +
           "@127.0.0.1 SIP/2.0\r\n"
           "Via: SIP/2.0/" +
           transport + " " + host + ";rport;branch=z9hG4bK" + tag +
           "\r\n"
           "Max-Forwards: 70\r\nFrom: <sip:flood@" +
           host + ">;tag=f" + tag +
           "\r\n"
           "To: <sip:" +
           kUser + "@127.0.0.1>\r\nCall-ID: flood-" + tag +
           "\r\nCSeq: 1 OPTIONS\r\n"
           "Content-Length: 0\r\n\r\n";
}

int boundSocket(int type) {
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return fd;
}

int portOf(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

// Reads from fd until a 200 naming `tag` arrives or the time runs out.
// `udp` answers come framed and enciphered.
bool answered(int fd, bool udp, const std::string& tag, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string stream;
    std::vector<std::uint8_t> buf(70000);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
        if (n <= 0) {
            if (udp) continue;
            return false;
        }
        if (udp) {
            auto frame = sipservice::ksSplit(buf.data(), static_cast<size_t>(n));
            if (!frame) continue;
            const auto plain = sipservice::ksRc4(kPassword, frame->cipher.data(), frame->cipher.size());
            stream.assign(plain.begin(), plain.end());
        } else {
            stream.append(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(n));
        }
        if (stream.find("SIP/2.0 200") != std::string::npos && stream.find("flood-" + tag) != std::string::npos)
            return true;
    }
    return false;
}

bool answersOverUdp(const sockaddr_in& engine, const std::string& tag) {
    const int fd = boundSocket(SOCK_DGRAM);
    const auto bytes = sipservice::ksEncode(kUser, kPassword, options("UDP", portOf(fd), tag));
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&engine), sizeof engine);
    const bool ok = answered(fd, true, tag, 10s);
    ::close(fd);
    return ok;
}

bool answersOverTcp(const sockaddr_in& engine, const std::string& tag) {
    const int fd = boundSocket(SOCK_STREAM);
    bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&engine), sizeof engine) == 0;
    if (ok) {
        const std::string text = options("TCP", portOf(fd), tag);
        ok = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size()) &&
             answered(fd, false, tag, 10s);
    }
    ::close(fd);
    return ok;
}

// Spinning on a failed accept takes a whole core; an engine that waits
// takes next to nothing, even under the sanitizers.
constexpr double kIdleCpuShare = 0.15;

TEST_F(EngineFixture, HeldTcpConnectionsLeaveTheEngineAnsweringAndIdle) {
    HeldConnections held;
    LoweredFileLimit limit(160);  // before the start: the engine sizes its connection limit by it
    startRegistered();
    const sockaddr_in engine = engineAddress();
    ASSERT_NE(engine.sin_port, 0);
    {
        const int level = pj_log_get_level();
        pj_log_set_level(1);  // one line per connection closed to make room
        ASSERT_TRUE(held.start(engine, 300));
        held.go();
        const int connected = held.waitUntilTried(60s);
        ASSERT_GT(connected, 160) << "the child could not hold more connections than the engine has descriptors";
        // Every one is taken (and most closed again to make room).
        EXPECT_TRUE(
            observer_.waitFor([&] { return observer_.transports().size() >= static_cast<size_t>(connected); }, 30s))
            << observer_.transports().size() << " of " << connected << " connections taken";
        pj_log_set_level(level);
    }

    EXPECT_TRUE(answersOverUdp(engine, "udp1"));
    EXPECT_TRUE(answersOverTcp(engine, "tcp1"));
    EXPECT_LT(cpuShareOver(2s), kIdleCpuShare);

    // A call still gets its RTP ports and is answered.
    app_make_call("13800000005");
    ASSERT_TRUE(observer_.waitForState(5));
    app_hangup_call(1);
    ASSERT_TRUE(observer_.waitForState(6));
}

TEST_F(EngineFixture, NoDescriptorLeftDoesNotSpinTheEngine) {
    startRegistered();
    const sockaddr_in engine = engineAddress();
    ASSERT_NE(engine.sin_port, 0);
    HeldConnections held;
    ASSERT_TRUE(held.start(engine, 8));
    int connected = 0;
    double share = 0;
    {
        LoweredFileLimit limit(32);
        AllDescriptorsTaken full;
        held.go();
        connected = held.waitUntilTried(60s);
        share = cpuShareOver(2s);
    }
    // Checked once descriptors are back: a failure report needs some too.
    ASSERT_GT(connected, 0) << "the child never finished connecting";
    EXPECT_LT(share, kIdleCpuShare);
    // Descriptors free again: the engine takes connections and answers.
    EXPECT_TRUE(answersOverTcp(engine, "tcp2"));
    EXPECT_TRUE(answersOverUdp(engine, "udp2"));
}

}  // namespace
}  // namespace engine_test
