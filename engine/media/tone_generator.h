#pragma once
// Dual-frequency tone player: a list of tones, each on for on_msec and off
// for off_msec, played once or looping. Used for ring and ringback.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/media/media_port.h"

namespace media {

struct ToneDesc {
    unsigned freq1 = 0;
    unsigned freq2 = 0;
    unsigned on_msec = 0;
    unsigned off_msec = 0;
    std::int16_t volume = 0;  // peak per frequency; 0 = default
};

class ToneGenerator : public MediaPort {
public:
    static constexpr std::size_t kMaxTones = 32;

    ToneGenerator(std::string name, unsigned clock_rate, unsigned samples_per_frame, bool loop);

    // Replaces what is playing. Returns false for an empty or too long list.
    bool play(const ToneDesc* tones, std::size_t count, bool loop);
    void stop();
    void rewind();
    bool is_busy() const { return count_ > 0 && !finished_; }

    const std::string& name() const override { return name_; }
    unsigned clock_rate() const override { return clock_rate_; }
    unsigned samples_per_frame() const override { return spf_; }
    FrameType get_frame(std::int16_t* samples) override;
    void put_frame(const std::int16_t*) override {}

private:
    std::string name_;
    unsigned clock_rate_;
    unsigned spf_;
    bool loop_;
    std::array<ToneDesc, kMaxTones> tones_{};
    std::size_t count_ = 0;
    std::size_t current_ = 0;
    std::uint64_t pos_ = 0;  // samples into the current tone
    bool finished_ = false;
};

// The two cadences the application plays.
void ringback_tone(ToneDesc* out);  // 1 tone
void ring_tones(ToneDesc* out);     // 3 tones

}  // namespace media
