// The restart flag as the screens meet it, with the real engine and the test
// SIP service: once the engine is stopped (log-out), the flag says a later
// account must start the engine again.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "engine/media/null_sound_device.h"
#include "program/observer/PjsuaAppObserver.h"
#include "engine/pjsua/pjsua_call.h"
#include "localservice/sip/SipTestService.h"
#include "services/state/GlobalVar.h"

namespace {

constexpr const char* kUser = "8613900139000";
constexpr const char* kPassword = "flag-pw";

bool waitUntil(const std::function<bool()>& pred) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The application's observer, telling the test when a report went through.
class CountingObserver : public PjsuaAppObserver {
public:
    void onregstate(int status_code, int online_status) override {
        PjsuaAppObserver::onregstate(status_code, online_status);
        reports.fetch_add(1);
    }
    std::atomic<int> reports{0};
};

TEST(PjsuaAppObserver, StoppedEngineAsksForARestart) {
    sipservice::SipTestService sip{sipservice::SipTestService::Options{"127.0.0.1", 0, "127.0.0.1", 300}};
    sip.addAccount(kUser, kPassword);
    ASSERT_TRUE(sip.start());
    pjsua_set_sound_device_factory([] { return std::unique_ptr<media::SoundDevice>(new media::NullSoundDevice()); });
    auto& gv = services::GlobalVar::sharedInstance();
    CountingObserver observer;  // the screens never delete theirs; this one outlives the engine
    app_set_sip_server("127.0.0.1", sip.port());
    app_set_sip_account(kUser, kPassword);
    app_set_callback(&observer);

    int status = app_start_pjsua();
    for (int attempt = 0; status != 0 && attempt < 5; ++attempt)  // ports held by a parallel test
        status = app_start_pjsua();
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(waitUntil([&] { return observer.reports.load() > 0; }));

    gv.setIsPjsuaRestart(false);
    EXPECT_EQ(app_stop_pjsua(), 0);
    EXPECT_TRUE(gv.isPjsuaRestart());

    // The next account starts it again and is registered.
    const int before = observer.reports.load();
    ASSERT_EQ(app_start_pjsua(), 0);
    ASSERT_TRUE(waitUntil([&] { return observer.reports.load() > before; }));
    EXPECT_TRUE(sip.isRegistered(kUser));
    EXPECT_EQ(app_stop_pjsua(), 0);
    app_set_callback(nullptr);
    pjsua_set_sound_device_factory({});
    sip.stop();
}

}  // namespace
