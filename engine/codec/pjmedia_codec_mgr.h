// Codec manager: the codecs offered by the registered factories, each with a
// priority. Codec ids read "name/clock/channels" (e.g. "g729a/8000/1"); the
// priority setter and the finder take an id prefix compared without regard to
// case, so "g7" names G.729A and G.722 at once. Thread-safe.
#pragma once

#include "engine/codec/pjmedia_codec.h"

struct pjmedia_codec_mgr;

pj_status_t pjmedia_codec_mgr_create(pjmedia_codec_mgr** p_mgr);
// Calls each remaining factory's destroy operation (which unregisters it).
void pjmedia_codec_mgr_destroy(pjmedia_codec_mgr* mgr);

// Adds the factory's codecs at normal priority. PJ_EEXISTS when registered.
pj_status_t pjmedia_codec_mgr_register_factory(pjmedia_codec_mgr* mgr, pjmedia_codec_factory* factory);
// PJ_ENOTFOUND when not registered.
pj_status_t pjmedia_codec_mgr_unregister_factory(pjmedia_codec_mgr* mgr, pjmedia_codec_factory* factory);

// All codecs, highest priority first (equal priorities in registration
// order), disabled ones last with priority 0. *count is room in, count out.
// The info records stay valid while their factory is registered.
pj_status_t pjmedia_codec_mgr_enum_codecs(pjmedia_codec_mgr* mgr, unsigned* count, pjmedia_codec_info info[],
                                          unsigned* prio);

// Enabled codecs whose id starts with codec_id (any case), in priority order.
pj_status_t pjmedia_codec_mgr_find_codecs_by_id(pjmedia_codec_mgr* mgr, const pj_str_t* codec_id, unsigned* count,
                                                const pjmedia_codec_info* p_info[], unsigned prio[]);

// The codec of a static payload type (below 96). PJ_ENOTFOUND otherwise.
pj_status_t pjmedia_codec_mgr_get_codec_info(pjmedia_codec_mgr* mgr, unsigned pt, const pjmedia_codec_info** p_info);

// Sets the priority of every codec whose id starts with prefix (any case; an
// empty prefix names all). PJ_ENOTFOUND when none matches.
pj_status_t pjmedia_codec_mgr_set_codec_priority(pjmedia_codec_mgr* mgr, const pj_str_t* prefix, std::uint8_t prio);

pj_status_t pjmedia_codec_mgr_get_default_param(pjmedia_codec_mgr* mgr, const pjmedia_codec_info* info,
                                                pjmedia_codec_param* param);

// Creates an instance from the first factory that accepts info.
pj_status_t pjmedia_codec_mgr_alloc_codec(pjmedia_codec_mgr* mgr, const pjmedia_codec_info* info,
                                          pjmedia_codec** p_codec);
pj_status_t pjmedia_codec_mgr_dealloc_codec(pjmedia_codec_mgr* mgr, pjmedia_codec* codec);

// Writes "name/clock/channels" into buf (always terminated).
char* pjmedia_codec_info_to_id(const pjmedia_codec_info* info, char* buf, unsigned max_len);
