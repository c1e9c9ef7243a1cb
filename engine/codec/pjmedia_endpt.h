// Media endpoint: owner of the codec manager and the factory of media pools.
// Destroying it destroys the codec manager, which unregisters every codec
// factory. The media layer keeps its other process-wide state beside it.
#pragma once

#include "engine/base/pj_pool.h"
#include "engine/codec/pjmedia_codec_mgr.h"

struct pjmedia_endpt;

pj_status_t pjmedia_endpt_create(pjmedia_endpt** p_endpt);
pj_status_t pjmedia_endpt_destroy(pjmedia_endpt* endpt);
// May be null for an endpoint built without one (tests of the error path).
pjmedia_codec_mgr* pjmedia_endpt_get_codec_mgr(pjmedia_endpt* endpt);
pj_pool_t* pjmedia_endpt_create_pool(pjmedia_endpt* endpt, const char* name, pj_size_t initial, pj_size_t increment);

// An endpoint without a codec manager: registration must refuse it.
pj_status_t pjmedia_endpt_create_without_codec_mgr(pjmedia_endpt** p_endpt);
