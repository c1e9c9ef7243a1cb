// G.722 (payload type 9) on spandsp: 16 kHz sampling, 64 kbit/s, 20-ms frames
// of 320 samples coded as 160 bytes. Its RTP clock runs at 8000, so one frame
// advances the RTP time stamp by 160.
#pragma once

#include "engine/codec/pjmedia_endpt.h"

pj_status_t pjmedia_codec_g722_init(pjmedia_endpt* endpt);
pj_status_t pjmedia_codec_g722_deinit(void);
