#pragma once
// A source and/or sink of 16-bit PCM frames, the unit the conference bridge
// connects. Frames are mono, samples_per_frame() samples at clock_rate().
#include <cstddef>
#include <cstdint>
#include <string>

namespace media {

enum class FrameType { None, Audio };

class MediaPort {
public:
    virtual ~MediaPort() = default;
    virtual const std::string& name() const = 0;
    virtual unsigned clock_rate() const = 0;
    virtual unsigned samples_per_frame() const = 0;
    // Fills samples_per_frame() samples; None means silence/nothing to give.
    virtual FrameType get_frame(std::int16_t* samples) = 0;
    // Takes samples_per_frame() samples.
    virtual void put_frame(const std::int16_t* samples) = 0;
};

}  // namespace media
