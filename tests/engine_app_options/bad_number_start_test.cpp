// A number the command line cannot take stops the engine before it opens a
// socket or sends a message: the engine is started as the program starts it,
// against a registrar and callee of the test's own on loopback.
#include "config_fixture.h"
#include "engine/app/pjsua_app.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// A loopback socket of the test's own, bound to a port of the kernel's choice.
class LoopbackSocket {
public:
    explicit LoopbackSocket(int type) : fd_(::socket(AF_INET, type | SOCK_CLOEXEC, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        socklen_t len = sizeof a;
        if (ok_) ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~LoopbackSocket() {
        if (fd_ >= 0) ::close(fd_);
    }
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    bool ok() const { return ok_; }
    int port() const { return port_; }
    // The next datagram, waiting at most timeout_ms for it ("" when none came).
    std::string receive(int timeout_ms) const {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeout_ms) != 1) return {};
        char buf[4096];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    }

private:
    int fd_;
    bool ok_ = false;
    int port_ = 0;
};

// The sockets this process has open.
int openSockets() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && target.string().rfind("socket:", 0) == 0) ++count;
    }
    return count;
}

// A port that was free a moment ago, for the engine's --local-port.
int freePort() {
    const LoopbackSocket probe(SOCK_DGRAM);
    return probe.port();
}

class BadNumberStartTest : public ConfigTest {
protected:
    void TearDown() override {
        app_destroy();
        ConfigTest::TearDown();
    }

    // The program's start with the account, the port and the callee, then `extra`.
    pj_status_t start(int local_port, const std::vector<std::string>& extra) {
        const std::string peer = "127.0.0.1:" + std::to_string(peer_.port());
        std::vector<std::string> args = {"pjsua",
                                         "--null-audio",
                                         "--id=sip:alice@127.0.0.1",
                                         "--registrar=sip:" + peer,
                                         "--realm=*",
                                         "--username=alice",
                                         "--password=secret",
                                         "--local-port=" + std::to_string(local_port),
                                         "--rtp-port=" + std::to_string(freePort())};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back("sip:bob@" + peer);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pjsua_app_cfg_t cfg{};
        cfg.argc = static_cast<int>(args.size());
        cfg.argv = argv.data();
        lines().clear();
        return app_init(&cfg);
    }

    LoopbackSocket peer_{SOCK_DGRAM};
};

TEST_F(BadNumberStartTest, NothingIsOpenedOrSentWhenANumberIsBad) {
    ASSERT_TRUE(peer_.ok());
    struct Case {
        std::vector<std::string> extra;
        const char* error;
    };
    const std::vector<Case> cases = {
        {{"--local-port=abc"}, "Error: expecting integer value for --local-port"},
        {{"--local-port=-1"}, "Error: expecting integer value for --local-port"},
        {{"--local-port=2x"}, "Error: expecting integer value for --local-port"},
        {{"--rtp-port=abc"}, "Error: rtp-port argument value"},
        {{"--log-level=abc"}, "Error: expecting integer value 0-6 for --log-level"},
        {{"--duration=abc"}, "Error: invalid --duration"},
        {{"--duration=-5"}, "Error: invalid --duration"},
        {{"--reg-timeout", "60s"}, "Error: invalid value for --reg-timeout"},
        {{"--cli-telnet-port=23x"}, "Error: invalid --cli-telnet-port"},
    };
    const int sockets = openSockets();
    for (const Case& c : cases) {
        EXPECT_NE(start(freePort(), c.extra), PJ_SUCCESS) << c.extra[0];
        const std::string log = log_text();
        EXPECT_NE(log.find(c.error), std::string::npos) << c.extra[0] << "\n" << log;
        // The library was never initialised, so no transport was made.
        EXPECT_EQ(log.find(" initialized"), std::string::npos) << c.extra[0] << "\n" << log;
        EXPECT_EQ(log.find("transport started"), std::string::npos) << c.extra[0] << "\n" << log;
        EXPECT_EQ(openSockets(), sockets) << c.extra[0];
        app_destroy();
        EXPECT_EQ(peer_.receive(0).size(), 0u) << c.extra[0];
    }
}

// The same command line with good numbers starts, binds and registers: the
// checks above would see a start.
TEST_F(BadNumberStartTest, TheSameCommandLineWithGoodNumbersRegisters) {
    ASSERT_TRUE(peer_.ok());
    const int sockets = openSockets();
    ASSERT_EQ(start(0, {"--duration=5", "--log-level=4"}), PJ_SUCCESS) << log_text();
    EXPECT_NE(log_text().find("transport started"), std::string::npos) << log_text();
    EXPECT_GT(openSockets(), sockets);
    ASSERT_EQ(app_run(PJ_FALSE), PJ_SUCCESS);
    // The REGISTER, in the engine's scrambled frame.
    EXPECT_EQ(peer_.receive(10000).rfind("KS", 0), 0u) << "waited 10 s for the REGISTER";
}

}  // namespace
