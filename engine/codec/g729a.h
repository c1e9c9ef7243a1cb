// G.729 Annex A (8 kbit/s) codec factory over bcg729. One codec frame is
// 20 ms: 160 samples of 16-bit PCM at 8000 Hz coded as 20 bytes, made of two
// 10-ms core frames of 10 bytes, first half first. Payload type 18, encoding
// name "g729a".
#pragma once

#include "engine/codec/pjmedia_endpt.h"

// mode must be 0, 20 or 30 (it follows the iLBC mode and is otherwise not
// used). PJ_EINVALIDOP when the endpoint has no codec manager.
pj_status_t pjmedia_codec_g729a_init(pjmedia_endpt* endpt, int mode);
pj_status_t pjmedia_codec_g729a_deinit(void);

#define G729A_FRAME_SIZE 20  // bytes per 20-ms frame
#define G729A_SAMPLES_PER_FRAME 160
#define G729A_CORE_FRAME_SIZE 10
#define G729A_CORE_SAMPLES 80
