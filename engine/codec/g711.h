// G.711 µ-law (PCMU, payload type 0) and A-law (PCMA, 8): 8000 Hz, 64 kbit/s,
// 20-ms frames of 160 bytes; any whole number of samples is a valid frame.
#pragma once

#include "engine/codec/pjmedia_endpt.h"

pj_status_t pjmedia_codec_g711_init(pjmedia_endpt* endpt);
pj_status_t pjmedia_codec_g711_deinit(void);
