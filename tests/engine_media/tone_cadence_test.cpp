#include <gtest/gtest.h>

#include "engine/media/conference_bridge.h"
#include "engine/media/test_sound_device.h"
#include "engine/media/tone_generator.h"
#include "signal_helpers.h"

using namespace media;

namespace {

struct BridgeWithTestDevice {
    TestSoundDevice* device = nullptr;
    std::unique_ptr<ConferenceBridge> bridge;
    explicit BridgeWithTestDevice(unsigned rate = 16000) {
        ConferenceBridge::Config cfg;
        cfg.clock_rate = rate;
        bridge = std::make_unique<ConferenceBridge>(cfg, [this] {
            auto d = std::make_unique<TestSoundDevice>();
            device = d.get();
            return d;
        });
    }
};

}  // namespace

TEST(ToneCadence, RingAndRingbackMeasuredOnTheDevice) {
    struct Case {
        const char* name;
        std::vector<ToneDesc> tones;
        std::vector<media_test::Run> want;  // two full cycles
        double f1, f2;
    };
    ToneDesc ring[3];
    ring_tones(ring);
    ToneDesc ringback[1];
    ringback_tone(ringback);
    const std::vector<Case> cases = {
        {"ring",
         {ring, ring + 3},
         {{true, 200},
          {false, 100},
          {true, 200},
          {false, 100},
          {true, 200},
          {false, 3000},
          {true, 200},
          {false, 100},
          {true, 200},
          {false, 100},
          {true, 200},
          {false, 3000}},
         800,
         640},
        {"ringback", {ringback, ringback + 1}, {{true, 2000}, {false, 4000}, {true, 2000}, {false, 4000}}, 440, 480},
    };
    for (const auto& c : cases) {
        BridgeWithTestDevice env;
        ToneGenerator gen(c.name, 16000, 320, true);
        ASSERT_TRUE(gen.play(c.tones.data(), c.tones.size(), true));
        const int slot = env.bridge->add_port(&gen);
        ASSERT_GT(slot, 0);
        ASSERT_TRUE(env.bridge->connect(slot, 0));
        ASSERT_NE(env.device, nullptr);
        unsigned total_ms = 0;
        for (const auto& r : c.want) total_ms += r.ms;
        env.device->tick(total_ms / 20);
        const auto played = env.device->take_played();
        auto runs = media_test::cadence(played, 16000, 10, 500);
        ASSERT_EQ(runs.size(), c.want.size()) << c.name;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].on, c.want[i].on) << c.name << " run " << i;
            EXPECT_EQ(runs[i].ms, c.want[i].ms) << c.name << " run " << i;
        }
        // The "on" part holds the two frequencies and not a neighbour.
        const double p1 = media_test::goertzel_power(played.data(), 3200, c.f1, 16000);
        const double p2 = media_test::goertzel_power(played.data(), 3200, c.f2, 16000);
        const double off = media_test::goertzel_power(played.data(), 3200, 1000, 16000);
        EXPECT_GT(p1, 100 * off) << c.name;
        EXPECT_GT(p2, 100 * off) << c.name;
    }
}

TEST(ToneCadence, RewindStartsOverAndOneShotEnds) {
    BridgeWithTestDevice env;
    ToneGenerator gen("ring", 16000, 320, true);
    ToneDesc ring[3];
    ring_tones(ring);
    gen.play(ring, 3, false);  // once only
    const int slot = env.bridge->add_port(&gen);
    env.bridge->connect(slot, 0);
    env.device->tick(5);  // 100 ms into the first tone
    gen.rewind();
    env.device->tick(200);
    auto runs = media_test::cadence(env.device->take_played(), 16000, 10, 500);
    // 100 ms, then after the rewind a full 200 ms tone: one 300 ms "on" run.
    ASSERT_GE(runs.size(), 6u);
    EXPECT_EQ(runs[0].ms, 300u);
    EXPECT_FALSE(runs.back().on);
    EXPECT_FALSE(gen.is_busy());
    // Mismatched frame time is refused.
    ToneGenerator wrong("x", 16000, 160, true);
    EXPECT_EQ(env.bridge->add_port(&wrong), -1);
}
