#include "engine/media/port_resampler.h"

#include <speex/speex_resampler.h>

#include <cstring>

namespace media {

namespace {
constexpr int kQuality = 3;  // voice quality at a small CPU cost
}

PortResampler::PortResampler(unsigned from_rate, unsigned to_rate, unsigned in_samples, unsigned out_samples)
    : in_samples_(in_samples), out_samples_(out_samples) {
    int err = 0;
    state_ = speex_resampler_init(1, from_rate, to_rate, kQuality, &err);
    if (state_) speex_resampler_skip_zeros(state_);
}

PortResampler::~PortResampler() {
    if (state_) speex_resampler_destroy(state_);
}

void PortResampler::process(const std::int16_t* in, std::int16_t* out) {
    spx_uint32_t in_len = in_samples_;
    spx_uint32_t out_len = out_samples_;
    speex_resampler_process_int(state_, 0, in, &in_len, out, &out_len);
    if (out_len < out_samples_) std::memset(out + out_len, 0, (out_samples_ - out_len) * sizeof(std::int16_t));
}

}  // namespace media
