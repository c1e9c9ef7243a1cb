// The SIP port is 6060 + R with R drawn from the clock's millisecond at each
// start. When another program holds that port, the start draws again on a
// later millisecond instead of leaving the engine stopped.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "EngineFixture.h"
#include "engine/base/pj_clock.h"
#include "engine/base/pj_rand.h"
#include "engine/pjsua/pjsua.h"

using namespace std::chrono_literals;

namespace engine_test {
namespace {

// The port a start draws when the clock's millisecond is `msec`.
int sipPortFor(long msec) {
    pj_srand(static_cast<unsigned>(msec));
    return 6060 + pj_rand() % 1024;
}

// Holds a UDP port on every address, as another program would.
class PortHolder {
public:
    // Binds the port; false when someone else has it already.
    bool hold(int port) {
        release();
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        a.sin_port = htons(static_cast<uint16_t>(port));
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return true;
        release();
        return false;
    }
    ~PortHolder() { release(); }

private:
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
};

class ManualClock {
public:
    explicit ManualClock(long msec) {
        pj_clock_set_manual(true);
        wall_.sec = 1'800'000'000;
        wall_.msec = msec;
        pj_clock_set_wall(&wall_);
    }
    ~ManualClock() { pj_clock_set_manual(false); }
    void nextMillisecond() {
        wall_.msec = (wall_.msec + 1) % 1000;
        pj_clock_set_wall(&wall_);
    }

private:
    pj_time_val wall_{};
};

TEST_F(EngineFixture, BusySipPortIsDrawnAgain) {
    // A port busy only through another test's engine may be let go at any
    // moment: the test holds one of its own, the first millisecond's port
    // it can bind.
    PortHolder holder;
    long msec = 417;
    int tries = 0;
    while (!holder.hold(sipPortFor(msec)) && ++tries < 1000) msec = (msec + 1) % 1000;
    ASSERT_LT(tries, 1000) << "no port from 6060 to 7083 could be bound";
    const int busy = sipPortFor(msec);
    {
        // The clock stands still: every draw gives the busy port; the start
        // gives up after a few tries and leaves the engine stopped.
        ManualClock clock(msec);
        EXPECT_NE(app_start_pjsua(), 0);
        EXPECT_EQ(pjsua_get_state(), PJSUA_STATE_NULL);
        EXPECT_TRUE(observer_.registrations().empty());
    }
    {
        // The clock moves on: a later millisecond draws a free port.
        ManualClock clock(msec);
        std::atomic<bool> started{false};
        std::thread ticker([&] {
            while (!started.load()) {
                std::this_thread::sleep_for(500us);
                clock.nextMillisecond();
            }
        });
        const int status = app_start_pjsua();
        started = true;
        ticker.join();
        ASSERT_EQ(status, 0);
    }
    ASSERT_TRUE(observer_.waitForRegistration(200));
    const int port = ntohs(engineAddress().sin_port);
    EXPECT_NE(port, busy);
    EXPECT_GE(port, 6060);
    EXPECT_LE(port, 7083);
}

}  // namespace
}  // namespace engine_test
