#pragma once
// Converts one frame between a port's clock rate and the bridge's (speexdsp).
#include <cstdint>

struct SpeexResamplerState_;

namespace media {

class PortResampler {
public:
    PortResampler(unsigned from_rate, unsigned to_rate, unsigned in_samples, unsigned out_samples);
    ~PortResampler();
    PortResampler(const PortResampler&) = delete;
    PortResampler& operator=(const PortResampler&) = delete;
    bool ok() const { return state_ != nullptr; }
    // in_samples in, exactly out_samples out (zero-filled if the filter gives fewer).
    void process(const std::int16_t* in, std::int16_t* out);

private:
    SpeexResamplerState_* state_ = nullptr;
    unsigned in_samples_;
    unsigned out_samples_;
};

}  // namespace media
