/*
 * Tests the conference bridge and default sound-device choice by driving the bridge directly and
 * reading back what its ports and the test device received. Env builds a bridge whose device
 * factory hands out a TestSoundDevice, keeping a raw pointer to it, a count of factory calls and
 * the on/off events the bridge reports. Each test adds RecordingPort objects as slots, connects
 * them, advances time with bridge->tick or device->tick, and checks the recorded samples. The last
 * test swaps in a capturing log function to count what device selection logs.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/base/pj_log.h"
#include "engine/media/conference_bridge.h"
#include "engine/media/portaudio_sound_device.h"
#include "engine/media/test_sound_device.h"
#include "recording_port.h"
#include "signal_helpers.h"

using namespace media;
using media_test::RecordingPort;

namespace {

// Builds a signal generator for RecordingPort that fills every frame with the same sample value,
// whatever the frame's starting position.
auto constant(std::int16_t v) {
    return [v](std::int16_t* s, unsigned n, std::uint64_t) { std::fill(s, s + n, v); };
}

// The raw device pointer is only valid while the bridge keeps the device it got from the factory;
// it is reset each time the factory runs.
struct Env {
    TestSoundDevice* device = nullptr;
    int opened = 0;
    std::vector<bool> events;
    std::unique_ptr<ConferenceBridge> bridge;
    Env() {
        ConferenceBridge::Config cfg;
        bridge = std::make_unique<ConferenceBridge>(cfg, [this] {
            ++opened;
            auto d = std::make_unique<TestSoundDevice>();
            device = d.get();
            return d;
        });
        bridge->set_device_event_handler([this](bool on) { events.push_back(on); });
    }
};

}  // namespace

TEST(ConferenceBridge, MixesOneWayWithSaturation) {
    Env env;
    RecordingPort a("a", 16000, 320, constant(20000));
    RecordingPort b("b", 16000, 320, constant(20000));
    RecordingPort c("c", 16000, 320, constant(-1000));
    RecordingPort sink("sink", 16000, 320);
    // Port ids become the bridge slot numbers used by connect and disconnect; slot 0 is the sound
    // device and is not a RecordingPort.
    const int sa = env.bridge->add_port(&a), sb = env.bridge->add_port(&b), sc = env.bridge->add_port(&c);
    const int ss = env.bridge->add_port(&sink);
    std::int16_t play[320];
    struct Step {
        std::vector<int> sources;
        std::int16_t want;
    };
    // Expected mixes at the sink: -1000 alone; 20000 + -1000 = 19000; 20000 + 20000 = 40000, which
    // clamps to 32767; adding -1000 to 40000 still leaves 39000, so it stays clamped.
    const std::vector<Step> steps = {
        {{}, 0}, {{sc}, -1000}, {{sa, sc}, 19000}, {{sa, sb}, 32767}, {{sa, sb, sc}, 32767},
    };
    for (const auto& st : steps) {
        // Every source is cut from the sink before each step, so each step's mix holds only that
        // step's sources.
        for (int s : {sa, sb, sc}) env.bridge->disconnect(s, ss);
        for (int s : st.sources) ASSERT_TRUE(env.bridge->connect(s, ss));
        sink.received.clear();
        // Null capture input with a play buffer for slot 0; the sink is fed through this single
        // bridge tick.
        env.bridge->tick(nullptr, play);
        if (st.sources.empty()) {
            EXPECT_TRUE(sink.received.empty());
        } else {
            ASSERT_EQ(sink.received.size(), 320u);
            EXPECT_EQ(sink.received[100], st.want);
        }
    }
    // One way only: a hears nothing of what it feeds to sink.
    EXPECT_TRUE(a.received.empty());
    // Negative saturation too.
    RecordingPort n1("n1", 16000, 320, constant(-30000)), n2("n2", 16000, 320, constant(-30000));
    // Two -30000 sources sum to -60000 at slot 0, which must clamp to the int16 minimum -32768.
    const int s1 = env.bridge->add_port(&n1), s2 = env.bridge->add_port(&n2);
    env.bridge->connect(s1, 0);
    env.bridge->connect(s2, 0);
    env.bridge->tick(nullptr, play);
    EXPECT_EQ(play[0], -32768);
}

TEST(ConferenceBridge, ResamplesPortsOfOtherClockRates) {
    Env env;
    RecordingPort tone8k("8k", 8000, 160, [](std::int16_t* s, unsigned n, std::uint64_t first) {
        media_test::sine(s, n, first, 1000, 8000, 8000);
    });
    RecordingPort ear8k("ear", 8000, 160);
    const int src = env.bridge->add_port(&tone8k);
    const int dst = env.bridge->add_port(&ear8k);
    // The 8 kHz source feeds both the 16 kHz device (slot 0) and another 8 kHz port, so it is
    // resampled up and back down.
    ASSERT_TRUE(env.bridge->connect(src, 0));
    ASSERT_TRUE(env.bridge->connect(src, dst));
    env.device->tick(25);
    auto played = env.device->take_played();
    // Each device tick plays 320 samples, which is 20 ms at 16 kHz; 25 ticks give 8000 samples.
    ASSERT_EQ(played.size(), 25u * 320);
    // 16 kHz device: the tone is at 1 kHz, and nothing much elsewhere.
    const std::int16_t* tail = played.data() + 320 * 5;
    // Analysis starts after the first five frames and spans 3200 samples (ten frames); the 1 kHz
    // bin must exceed the 3 kHz bin fifty-fold.
    EXPECT_GT(media_test::goertzel_power(tail, 3200, 1000, 16000),
              50 * media_test::goertzel_power(tail, 3200, 3000, 16000));
    EXPECT_GT(media_test::rms(tail, 3200), 4000);
    // Back down to 8 kHz at the other port.
    ASSERT_EQ(ear8k.received.size(), 25u * 160);
    const std::int16_t* etail = ear8k.received.data() + 160 * 5;
    EXPECT_GT(media_test::goertzel_power(etail, 1600, 1000, 8000),
              50 * media_test::goertzel_power(etail, 1600, 2500, 8000));
}

TEST(ConferenceBridge, SoundDeviceOpensOnConnectionAndClosesAfterAQuietSecond) {
    Env env;
    RecordingPort p("p", 16000, 320, constant(100));
    const int s = env.bridge->add_port(&p);
    // The factory only runs once something connects to slot 0, so no device exists yet.
    EXPECT_EQ(env.opened, 0);  // no connection to slot 0 yet
    env.bridge->connect(s, 0);
    ASSERT_EQ(env.opened, 1);
    EXPECT_TRUE(env.device->is_running());
    env.device->tick(10);
    env.bridge->disconnect(s, 0);
    // 49 quiet frame times keep it on, the 50th (one second) turns it off.
    EXPECT_EQ(env.device->tick(49), 49u);
    EXPECT_TRUE(env.bridge->device_running());
    EXPECT_EQ(env.device->tick(5), 1u);
    EXPECT_FALSE(env.bridge->device_running());
    EXPECT_FALSE(env.device->is_running());
    // A new connection turns the same device on again.
    env.bridge->connect(0, s);
    EXPECT_TRUE(env.device->is_running());
    EXPECT_EQ(env.device->open_count(), 2u);
    const std::vector<bool> want = {true, false, true};
    EXPECT_EQ(env.events, want);
    // Removing the port drops its connections.
    EXPECT_TRUE(env.bridge->remove_port(s));
    EXPECT_FALSE(env.bridge->is_connected(0, s));
    // After removal the slot number no longer accepts connections, and slot 0 itself cannot be
    // removed.
    EXPECT_FALSE(env.bridge->connect(0, s));
    EXPECT_FALSE(env.bridge->remove_port(0));
}

namespace {
// Log sink shared with keep_line; set only while a test captures lines, so other logging drops
// through.
std::vector<std::string>* g_lines = nullptr;
void keep_line(int, const char* line, int len) {
    if (g_lines) g_lines->emplace_back(line, static_cast<std::size_t>(len));
}
}  // namespace

TEST(SoundDevice, WithoutASoundCardTheNullDeviceKeepsTheClockAndSaysSo) {
    // Only meaningful where no card exists, since the null device is chosen only then.
    if (PortAudioSoundDevice::sound_card_present()) GTEST_SKIP() << "this machine has a sound card";
    std::vector<std::string> lines;
    g_lines = &lines;
    const int old = pj_log_get_level();
    pj_log_set_level(3);
    pj_log_set_log_func(&keep_line);
    // Clears the cached device choice so this test's first call makes the choice, and logs it,
    // again.
    forget_sound_device_choice();
    auto dev = make_default_sound_device();
    auto second = make_default_sound_device();  // chosen once, said once
    pj_log_set_log_func(nullptr);
    pj_log_set_level(old);
    g_lines = nullptr;
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(dev->name(), "null device");
    EXPECT_EQ(second->name(), "null device");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("null sound device"), std::string::npos);
}
