// iLBC: Debian ships no iLBC library, so the factory registers no codec.
// The call stays so registration keeps its order and the mode is checked;
// disabling "iLBC" by name therefore matches nothing.
#pragma once

#include "engine/codec/pjmedia_endpt.h"

pj_status_t pjmedia_codec_ilbc_init(pjmedia_endpt* endpt, int mode);
