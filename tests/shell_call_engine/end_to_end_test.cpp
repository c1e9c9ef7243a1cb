// A direct call from the dial pad through the real engine to the test SIP
// service, which rings, answers and echoes the audio; then hang-up and the
// call in the history.
#include "tests/shell_call/CallPlace.h"

#include "engine/app/pjsua_app_callback.h"
#include "engine/media/test_sound_device.h"
#include "program/observer/PjsuaAppObserver.h"
#include "engine/pjsua/pjsua_call.h"
#include "localservice/sip/SipCallPeer.h"
#include "localservice/sip/SipTestService.h"
#include "platform/ui/ActionSheet.h"
#include "program/engine/EngineAssembly.h"
#include "shell/call/Common.h"
#include "tests/support/ScreenCalling.h"

#include <QPushButton>
#include <cmath>
#include <thread>

namespace {

constexpr const char* kUser = "13800138000";
constexpr const char* kPassword = "e2e-secret";
constexpr unsigned kRate = 16000;  // the bridge's clock rate

double tonePower(const std::vector<std::int16_t>& samples, double freq) {
    if (samples.empty()) return 0;
    const double w = 2 * M_PI * freq / kRate, coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (std::int16_t x : samples) {
        const double s0 = x + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return (s1 * s1 + s2 * s2 - coeff * s1 * s2) / (double(samples.size()) * samples.size());
}

TEST(EndToEnd, DirectCallFromTheSheetThroughTheEngineEchoedAndHungUp) {
    CallPlace place;
    place.engine = EngineAssembly::make();  // the real engine this time

    sipservice::SipTestService service{sipservice::SipTestService::Options{"127.0.0.1", 0, "127.0.0.1", 300}};
    service.addAccount(kUser, kPassword);
    ASSERT_TRUE(service.start());
    sipservice::SipCallPeer::Options peerOptions;
    peerOptions.answerDelay = std::chrono::milliseconds(400);
    peerOptions.hangupAfter = std::chrono::milliseconds(0);
    sipservice::SipCallPeer peer(service, peerOptions);
    ASSERT_TRUE(peer.start());

    std::mutex deviceMutex;
    media::TestSoundDevice* device = nullptr;
    pjsua_set_sound_device_factory([&] {
        auto dev = std::make_unique<media::TestSoundDevice>();
        dev->set_capture_signal([](std::int16_t* frame, unsigned n, std::uint64_t first) {
            for (unsigned i = 0; i < n; ++i)
                frame[i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 1000.0 * double(first + i) / kRate));
        });
        std::lock_guard lock(deviceMutex);
        device = dev.get();
        return std::unique_ptr<media::SoundDevice>(std::move(dev));
    });
    auto runMedia = [&](unsigned frames) {
        std::vector<std::int16_t> played;
        for (unsigned i = 0; i < frames; ++i) {
            {
                std::lock_guard lock(deviceMutex);
                if (device && device->is_running()) {
                    device->tick(1);
                    auto out = device->take_played();
                    played.insert(played.end(), out.begin(), out.end());
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return played;
    };

    static PjsuaAppObserver observer;  // lives as long as the program, like the application's
    app_set_sip_server("127.0.0.1", service.port());
    app_set_sip_account(kUser, kPassword);
    app_set_callback(&observer);
    ASSERT_EQ(app_start_pjsua(), 0);
    ASSERT_TRUE(waitFor([&] { return service.isRegistered(kUser); }));

    platform::UserDefaults::standard().setString(keys::DirectDial, "1");
    screenCalling().showCallTypeView("13900001111", QString(""), QStringLiteral("王五"));
    ASSERT_EQ(platform::ui::ActionSheet::visibleSheets().size(), 1);
    platform::ui::ActionSheet::visibleSheets()[0]->clickButtonAtIndex(0);  // 直拨
    CallViewController* screen = place.openScreen();
    ASSERT_NE(screen, nullptr);
    QPointer<CallViewController> alive(screen);

    place.clock->advance(500);
    ASSERT_TRUE(waitFor([&] { return alive && screen->statusText() == "正在等待对方接听，请稍后..."; }));
    ASSERT_TRUE(waitFor([&] { return alive && screen->statusText() == "00:00"; }));
    EXPECT_TRUE(screen->isClockRunning());

    runMedia(50);
    const auto echoed = runMedia(100);
    EXPECT_GT(peer.rtpReceived(), 20);
    EXPECT_GT(std::sqrt(tonePower(echoed, 1000)), 300.0);

    place.clock->advance(2000);
    EXPECT_EQ(screen->statusText(), "00:02");

    screen->hangUpButton()->click();
    EXPECT_TRUE(peer.waitFor(
        [](const auto& messages) {
            for (const auto& m : messages)
                if (m.text.rfind("BYE ", 0) == 0) return true;
            return false;
        },
        std::chrono::seconds(5)));
    settle();
    EXPECT_FALSE(alive);
    EXPECT_TRUE(platform::ui::Toast::shownTexts().isEmpty());

    const auto records = BrevinDAO::sharedInstance().loadAllCallRecrod();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].phoneNum, "13900001111");
    EXPECT_EQ(records[0].phoneName, "王五");

    EXPECT_EQ(app_stop_pjsua(), 0);
    app_set_callback(nullptr);
    pjsua_set_sound_device_factory({});
    peer.stop();
    service.stop();
}

}  // namespace
