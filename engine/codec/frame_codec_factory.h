// Shared plumbing for the codecs that need nothing beyond "encode a frame,
// decode a frame": the factory and codec operation tables over a small C++
// core per instance. Each codec module describes its codecs and its core.
#pragma once

#include "engine/codec/pjmedia_endpt.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class AudioCodecCore {
public:
    virtual ~AudioCodecCore() = default;
    // Encodes `samples` samples (one frame, or a shorter tail for sample-based
    // codecs); returns the bytes written, or -1.
    virtual int encode(const std::int16_t* pcm, unsigned samples, std::uint8_t* out, unsigned room) = 0;
    // Decodes one frame of len bytes; returns the samples written (at most
    // max_samples), or -1 when the frame is unusable.
    virtual int decode(const std::uint8_t* in, unsigned len, std::int16_t* pcm, unsigned max_samples) = 0;
    // Fills one lost frame; silence unless the core can do better.
    virtual int conceal(std::int16_t* pcm, unsigned samples);
};

struct AudioCodecDesc {
    const char* name;
    unsigned pt;
    unsigned clock_rate;
    unsigned channels;
    std::uint32_t avg_bps;
    std::uint32_t max_bps;
    unsigned frame_ms;
    unsigned samples_per_frame;
    unsigned frame_size;      // bytes of one coded frame; 0 = variable (one frame per payload)
    unsigned max_frame_size;  // largest coded frame
    unsigned ts_per_frame;    // RTP time-stamp step of one frame
    bool sample_based;        // any whole number of samples is a valid frame (G.711)
    std::function<std::unique_ptr<AudioCodecCore>(const AudioCodecDesc&)> make_core;
};

class AudioCodecFactory {
public:
    explicit AudioCodecFactory(const char* module);
    // Registers the described codecs with the endpoint's codec manager.
    // PJ_EINVALIDOP without a codec manager.
    pj_status_t init(pjmedia_endpt* endpt, std::vector<AudioCodecDesc> codecs);
    pj_status_t deinit();

    pjmedia_codec_factory base{};  // handed to the codec manager
    const char* module;
    pjmedia_endpt* endpt = nullptr;
    std::vector<AudioCodecDesc> codecs;

    const AudioCodecDesc* find(const pjmedia_codec_info* info) const;
};
