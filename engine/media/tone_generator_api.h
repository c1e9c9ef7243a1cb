#pragma once
// C-style face of the tone generator, as the application layer creates its
// "ringback" and "ring" players.
#include "engine/base/pj_types.h"
#include "engine/media/tone_generator.h"

#define PJMEDIA_TONEGEN_LOOP 1

struct pjmedia_tone_desc {
    short freq1;
    short freq2;
    short on_msec;
    short off_msec;
    short volume;  // 0: default
    short flags;
};

// options: PJMEDIA_TONEGEN_LOOP or 0. Only mono, 16-bit.
pj_status_t pjmedia_tonegen_create2(const char* name, unsigned clock_rate, unsigned channel_count,
                                    unsigned samples_per_frame, unsigned bits_per_sample, unsigned options,
                                    media::ToneGenerator** p_port);
pj_status_t pjmedia_tonegen_play(media::ToneGenerator* port, unsigned count, const pjmedia_tone_desc tones[],
                                 unsigned options);
pj_status_t pjmedia_tonegen_rewind(media::ToneGenerator* port);
pj_status_t pjmedia_tonegen_stop(media::ToneGenerator* port);
pj_status_t pjmedia_tonegen_destroy(media::ToneGenerator* port);
