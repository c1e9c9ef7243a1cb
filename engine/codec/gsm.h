// GSM full rate (payload type 3) on libgsm: 8000 Hz, 13.2 kbit/s, 20-ms
// frames of 33 bytes.
#pragma once

#include "engine/codec/pjmedia_endpt.h"

pj_status_t pjmedia_codec_gsm_init(pjmedia_endpt* endpt);
pj_status_t pjmedia_codec_gsm_deinit(void);
