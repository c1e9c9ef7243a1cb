#include "engine/media/tone_generator_api.h"

#include "engine/base/pj_errno.h"

pj_status_t pjmedia_tonegen_create2(const char* name, unsigned clock_rate, unsigned channel_count,
                                    unsigned samples_per_frame, unsigned bits_per_sample, unsigned options,
                                    media::ToneGenerator** p_port) {
    PJ_ASSERT_RETURN(p_port && clock_rate && samples_per_frame, PJ_EINVAL);
    PJ_ASSERT_RETURN(channel_count == 1 && bits_per_sample == 16, PJ_ENOTSUP);
    *p_port = new media::ToneGenerator(name ? name : "tonegen", clock_rate, samples_per_frame,
                                       (options & PJMEDIA_TONEGEN_LOOP) != 0);
    return PJ_SUCCESS;
}

pj_status_t pjmedia_tonegen_play(media::ToneGenerator* port, unsigned count, const pjmedia_tone_desc tones[],
                                 unsigned options) {
    PJ_ASSERT_RETURN(port && tones && count > 0 && count <= media::ToneGenerator::kMaxTones, PJ_EINVAL);
    media::ToneDesc list[media::ToneGenerator::kMaxTones];
    for (unsigned i = 0; i < count; ++i) {
        if (tones[i].freq1 < 0 || tones[i].freq2 < 0 || tones[i].on_msec < 0 || tones[i].off_msec < 0) return PJ_EINVAL;
        list[i] = media::ToneDesc{static_cast<unsigned>(tones[i].freq1), static_cast<unsigned>(tones[i].freq2),
                                  static_cast<unsigned>(tones[i].on_msec), static_cast<unsigned>(tones[i].off_msec),
                                  tones[i].volume};
    }
    return port->play(list, count, (options & PJMEDIA_TONEGEN_LOOP) != 0) ? PJ_SUCCESS : PJ_EINVAL;
}

pj_status_t pjmedia_tonegen_rewind(media::ToneGenerator* port) {
    PJ_ASSERT_RETURN(port, PJ_EINVAL);
    port->rewind();
    return PJ_SUCCESS;
}

pj_status_t pjmedia_tonegen_stop(media::ToneGenerator* port) {
    PJ_ASSERT_RETURN(port, PJ_EINVAL);
    port->stop();
    return PJ_SUCCESS;
}

pj_status_t pjmedia_tonegen_destroy(media::ToneGenerator* port) {
    delete port;
    return PJ_SUCCESS;
}
