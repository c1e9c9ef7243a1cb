#include "engine/media/tone_generator.h"

#include <cmath>
#include <cstring>

namespace media {

namespace {
constexpr std::int16_t kDefaultVolume = 8000;
constexpr double kTwoPi = 6.283185307179586;
}  // namespace

ToneGenerator::ToneGenerator(std::string name, unsigned clock_rate, unsigned samples_per_frame, bool loop)
    : name_(std::move(name)), clock_rate_(clock_rate), spf_(samples_per_frame), loop_(loop) {}

bool ToneGenerator::play(const ToneDesc* tones, std::size_t count, bool loop) {
    if (!tones || count == 0 || count > kMaxTones) return false;
    for (std::size_t i = 0; i < count; ++i) tones_[i] = tones[i];
    count_ = count;
    loop_ = loop;
    rewind();
    return true;
}

void ToneGenerator::stop() {
    count_ = 0;
    rewind();
}

void ToneGenerator::rewind() {
    current_ = 0;
    pos_ = 0;
    finished_ = false;
}

FrameType ToneGenerator::get_frame(std::int16_t* out) {
    if (!is_busy()) {
        std::memset(out, 0, spf_ * sizeof(std::int16_t));
        return FrameType::None;
    }
    for (unsigned i = 0; i < spf_; ++i) {
        if (finished_) {
            out[i] = 0;
            continue;
        }
        const ToneDesc& t = tones_[current_];
        const std::uint64_t on = std::uint64_t(t.on_msec) * clock_rate_ / 1000;
        const std::uint64_t off = std::uint64_t(t.off_msec) * clock_rate_ / 1000;
        if (pos_ < on) {
            const double vol = t.volume ? t.volume : kDefaultVolume;
            const double time = static_cast<double>(pos_) / clock_rate_;
            const double v = vol * (std::sin(kTwoPi * t.freq1 * time) + std::sin(kTwoPi * t.freq2 * time));
            out[i] = static_cast<std::int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
        } else {
            out[i] = 0;
        }
        if (++pos_ >= on + off) {
            pos_ = 0;
            if (++current_ >= count_) {
                current_ = 0;
                if (!loop_) finished_ = true;
            }
        }
    }
    return FrameType::Audio;
}

void ringback_tone(ToneDesc* out) {
    out[0] = ToneDesc{440, 480, 2000, 4000, 0};
}

void ring_tones(ToneDesc* out) {
    for (int i = 0; i < 3; ++i) out[i] = ToneDesc{800, 640, 200, 100, 0};
    out[2].off_msec = 3000;
}

}  // namespace media
