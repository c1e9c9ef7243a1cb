// A media endpoint with every audio codec registered, plus signal helpers.
#pragma once

#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"
#include "engine/codec/codec_registration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// Gives each test an endpoint with every audio codec registered, plus its codec manager in mgr.
// mgr is taken from the endpoint, so it is used only between SetUp and TearDown.
class CodecEndpointTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(pjmedia_endpt_create(&endpt), PJ_SUCCESS);
        // With a null config the full default set is registered, which the registration tests
        // compare against.
        ASSERT_EQ(pjmedia_codec_register_audio_codecs(endpt, nullptr), PJ_SUCCESS);
        mgr = pjmedia_endpt_get_codec_mgr(endpt);
    }
    void TearDown() override { pjmedia_endpt_destroy(endpt); }

    // Builds a lookup key from the media type, encoding name, clock rate and channel count; every
    // other field is zeroed.
    pjmedia_codec_info info(const char* name, unsigned clock, unsigned channels = 1) {
        pjmedia_codec_info i{};
        i.type = PJMEDIA_TYPE_AUDIO;
        i.encoding_name = pj_cstr(name);
        i.clock_rate = clock;
        i.channel_cnt = channels;
        return i;
    }

    // Returns the ids of codecs with non-zero priority, in the order the manager enumerates them.
    // Each id is copied into a std::string before the local buffer goes out of scope.
    std::vector<std::string> enabled_ids() {
        pjmedia_codec_info all[PJMEDIA_CODEC_MGR_MAX_CODECS];
        unsigned prio[PJMEDIA_CODEC_MGR_MAX_CODECS];
        unsigned count = PJMEDIA_CODEC_MGR_MAX_CODECS;
        EXPECT_EQ(pjmedia_codec_mgr_enum_codecs(mgr, &count, all, prio), PJ_SUCCESS);
        std::vector<std::string> ids;
        for (unsigned i = 0; i < count; ++i) {
            // Priority 0 means disabled, so those codecs are left out.
            if (prio[i] == 0) continue;
            char id[64];
            ids.push_back(pjmedia_codec_info_to_id(&all[i], id, sizeof(id)));
        }
        return ids;
    }

    pjmedia_endpt* endpt = nullptr;
    pjmedia_codec_mgr* mgr = nullptr;
};

// Produces samples values of a freq Hz sine at the given clock rate, with a default peak of 8000,
// well inside the 16-bit range. For example, 1000 Hz at 8000 Hz repeats every 8 samples.
inline std::vector<std::int16_t> sine(double freq, unsigned clock, unsigned samples, double amplitude = 8000.0) {
    std::vector<std::int16_t> pcm(samples);
    for (unsigned i = 0; i < samples; ++i)
        pcm[i] = static_cast<std::int16_t>(amplitude * std::sin(2.0 * M_PI * freq * i / clock));
    return pcm;
}

// Share of the signal's energy at freq (Goertzel over the whole span).
inline double tone_share(const std::int16_t* pcm, size_t n, double freq, unsigned clock) {
    // w is the target frequency in radians per sample. The Goertzel recurrence s0 = x + 2cos(w)s1
    // - s2 runs over every sample while energy sums the squared samples.
    const double w = 2.0 * M_PI * freq / clock;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0, energy = 0;
    for (size_t i = 0; i < n; ++i) {
        const double s0 = pcm[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
        energy += static_cast<double>(pcm[i]) * pcm[i];
    }
    // This is the squared magnitude at freq after the last sample. A silent span returns 0 instead
    // of dividing by zero.
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    // A pure tone of n samples gives power = energy * n / 2.
    return energy > 0 ? power / (energy * static_cast<double>(n) / 2.0) : 0.0;
}
