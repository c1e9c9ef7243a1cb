// Registration of every audio codec the engine offers, in a fixed order:
// Speex, G.729A, iLBC (absent: nothing registered), GSM, G.711, G.722.
#pragma once

#include "engine/codec/pjmedia_endpt.h"

struct pjmedia_audio_codec_config {
    struct {
        unsigned option;
        int quality;
        int complexity;
    } speex;
    struct {
        unsigned mode;  // 20 or 30
    } ilbc;
};

// Speex option 0, quality 5, complexity 2; iLBC mode 30.
void pjmedia_audio_codec_config_default(pjmedia_audio_codec_config* cfg);

// c may be null for the defaults. Stops at the first failing registration and
// returns its status.
pj_status_t pjmedia_codec_register_audio_codecs(pjmedia_endpt* endpt, const pjmedia_audio_codec_config* c);
