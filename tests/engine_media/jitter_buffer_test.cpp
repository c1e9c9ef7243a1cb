#include <gtest/gtest.h>

#include <vector>

#include "engine/media/jitter_buffer.h"

using namespace media;

namespace {

constexpr std::uint32_t kSpan = 160;

// Frame k carries its index so the play order can be read back.
std::vector<std::uint8_t> frame(unsigned k) {
    return std::vector<std::uint8_t>(20, static_cast<std::uint8_t>(k));
}

// Plays one tick: -1 for a missing frame, else the frame's index.
int play(JitterBuffer& jb) {
    std::uint8_t out[64];
    std::size_t len = 0;
    if (jb.get(out, sizeof out, &len) == JitterBuffer::FrameKind::Missing) return -1;
    EXPECT_EQ(len, 20u);
    return out[0];
}

JitterBuffer::PutResult put(JitterBuffer& jb, unsigned k) {
    auto f = frame(k);
    return jb.put(static_cast<std::uint16_t>(1000 + k), 5000 + k * kSpan, f.data(), f.size());
}

}  // namespace

TEST(JitterBuffer, InOrderStreamPlaysEveryFrameInOrder) {
    JitterBuffer jb(kSpan, 200);
    std::vector<int> played;
    for (unsigned k = 0; k < 100; ++k) {
        put(jb, k);
        played.push_back(play(jb));
    }
    // After the start every frame comes out once, in order, without gaps.
    std::vector<int> got;
    for (int v : played)
        if (v >= 0) got.push_back(v);
    ASSERT_GE(got.size(), 97u);
    for (std::size_t i = 1; i < got.size(); ++i) EXPECT_EQ(got[i], got[i - 1] + 1);
}

TEST(JitterBuffer, ReorderedLostDuplicatedAndLatePackets) {
    JitterBuffer jb(kSpan, 200);
    // Two frames of head start so that one tick of reordering can be absorbed.
    put(jb, 0);
    put(jb, 1);
    std::vector<int> played;
    played.push_back(play(jb));
    // Arrivals per tick: swapped pair, a duplicate, a loss (5), a late one (after its time).
    const std::vector<std::vector<unsigned>> arrivals = {{3, 2}, {4, 4}, {}, {6}, {7}, {8}, {9}, {10}};
    for (const auto& tick : arrivals) {
        for (unsigned k : tick) {
            auto r = put(jb, k);
            if (k == 4 && played.size() == 3) {
                EXPECT_EQ(r, JitterBuffer::PutResult::Duplicate);
            }
        }
        played.push_back(play(jb));
    }
    // Frame 1 arriving again is a copy; lost frame 5 turning up after its time is late.
    EXPECT_EQ(put(jb, 1), JitterBuffer::PutResult::Duplicate);
    EXPECT_EQ(put(jb, 5), JitterBuffer::PutResult::Late);

    std::vector<int> got;
    for (int v : played)
        if (v >= 0) got.push_back(v);
    const std::vector<int> want_prefix = {0, 1, 2, 3, 4};
    ASSERT_GE(got.size(), 5u);
    EXPECT_EQ(std::vector<int>(got.begin(), got.begin() + 5), want_prefix);
    for (int v : got) EXPECT_NE(v, 5);
    // Each frame is played at most once.
    for (std::size_t i = 1; i < got.size(); ++i) EXPECT_GT(got[i], got[i - 1]);
}

TEST(JitterBuffer, OversizedFramesAndSlotExhaustionAreHandled) {
    JitterBuffer jb(kSpan, 20, 4);
    std::vector<std::uint8_t> big(21, 1);
    EXPECT_EQ(jb.put(1, 0, big.data(), big.size()), JitterBuffer::PutResult::TooBig);
    // More frames than slots: the buffer resynchronises instead of failing.
    for (unsigned k = 0; k < 10; ++k) EXPECT_EQ(put(jb, k), JitterBuffer::PutResult::Stored);
    EXPECT_LE(jb.stored(), 4u);
    int played = 0;
    for (int i = 0; i < 10; ++i) played += play(jb) >= 0;
    EXPECT_GE(played, 1);
    EXPECT_EQ(jb.stored(), 0u);
}

TEST(JitterBuffer, AdaptsToBurstyArrival) {
    // Frames come in pairs every other tick (40 ms of jitter). After a short
    // while the buffer holds enough to play every frame without a gap.
    JitterBuffer jb(kSpan, 200);
    unsigned next = 0;
    std::vector<int> played;
    for (unsigned tick = 0; tick < 300; ++tick) {
        if (tick % 2 == 1) {
            put(jb, next);
            put(jb, next + 1);
            next += 2;
        }
        played.push_back(play(jb));
    }
    int gaps = 0;
    for (std::size_t i = 200; i < played.size(); ++i) gaps += played[i] < 0;
    EXPECT_EQ(gaps, 0);
    // In order, one frame per tick (indices wrap at 256).
    for (std::size_t i = 201; i < played.size(); ++i) EXPECT_EQ((played[i] - played[i - 1] + 256) % 256, 1) << i;
}

TEST(JitterBuffer, FramesHalfTheClockAheadNeitherLoseSlotsNorStopPlay) {
    // A hostile peer slips in, between good frames, frames stamped about 2^31
    // ahead of the play point: just far enough that speex throws them away.
    // Every one is refused, no slot goes missing, and the good stream plays on.
    JitterBuffer jb(kSpan, 200, 25);
    std::vector<std::uint8_t> junk(20, 0xee);
    std::vector<int> played;
    std::uint32_t last_ts = 0;
    bool have_ts = false;
    for (unsigned k = 0; k < 120; ++k) {
        put(jb, k);
        if (have_ts) {
            // The play point is the end of the frame just played.
            const std::uint32_t pointer = last_ts + kSpan;
            for (std::uint32_t ahead : {0x7fffff80u - kSpan, 0x7fffffffu - kSpan, 0x80000000u - kSpan - 60}) {
                EXPECT_EQ(jb.put(static_cast<std::uint16_t>(k), pointer + ahead, junk.data(), junk.size()),
                          JitterBuffer::PutResult::Late)
                    << k;
            }
        }
        std::uint8_t out[64];
        std::size_t len = 0;
        if (jb.get(out, sizeof out, &len, &last_ts) == JitterBuffer::FrameKind::Normal) {
            have_ts = true;
            played.push_back(out[0]);
        }
    }
    ASSERT_GE(played.size(), 110u);
    for (std::size_t i = 1; i < played.size(); ++i) EXPECT_EQ((played[i] - played[i - 1] + 256) % 256, 1) << i;
    EXPECT_EQ(jb.reset(), 0u) << "slots speex dropped unseen";
}
