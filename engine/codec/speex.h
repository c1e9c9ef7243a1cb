// Speex narrow-band (speex/8000, payload type 97), wide-band (speex/16000, 98)
// and ultra-wide-band (speex/32000, 99) on libspeex, 20-ms frames, one frame
// per payload.
#pragma once

#include "engine/codec/pjmedia_endpt.h"

// Option bits that leave a band out.
enum pjmedia_speex_options {
    PJMEDIA_SPEEX_NO_NB = 1,
    PJMEDIA_SPEEX_NO_WB = 2,
    PJMEDIA_SPEEX_NO_UWB = 4,
};

#define PJMEDIA_CODEC_SPEEX_DEFAULT_QUALITY 5
#define PJMEDIA_CODEC_SPEEX_DEFAULT_COMPLEXITY 2

// quality 0..10 and complexity 1..10; a negative value takes the default.
pj_status_t pjmedia_codec_speex_init(pjmedia_endpt* endpt, unsigned options, int quality, int complexity);
pj_status_t pjmedia_codec_speex_deinit(void);
