/*
 * Fills a default codec configuration and registers the audio codecs with an endpoint one after
 * another, stopping at the first failure.
 */
#include "engine/codec/codec_registration.h"

#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"
#include "engine/codec/g711.h"
#include "engine/codec/g722.h"
#include "engine/codec/g729a.h"
#include "engine/codec/gsm.h"
#include "engine/codec/ilbc.h"
#include "engine/codec/speex.h"

void pjmedia_audio_codec_config_default(pjmedia_audio_codec_config* cfg) {
    cfg->speex.option = 0;
    cfg->speex.quality = PJMEDIA_CODEC_SPEEX_DEFAULT_QUALITY;
    cfg->speex.complexity = PJMEDIA_CODEC_SPEEX_DEFAULT_COMPLEXITY;
    cfg->ilbc.mode = 30;
}

pj_status_t pjmedia_codec_register_audio_codecs(pjmedia_endpt* endpt, const pjmedia_audio_codec_config* c) {
    PJ_ASSERT_RETURN(endpt, PJ_EINVAL);
    // A local copy, so a null c can point at the defaults for the rest of the call.
    pjmedia_audio_codec_config defaults;
    if (!c) {
        pjmedia_audio_codec_config_default(&defaults);
        c = &defaults;
    }
    // Logged before the mode check, so a rejected mode still shows up at level 4.
    PJ_LOG(4, ("audio_codecs", "ilbc.mode== %d", c->ilbc.mode));
    // The condition is logged as written.
    // clang-format off
    PJ_ASSERT_RETURN(c->ilbc.mode==20 || c->ilbc.mode==30, PJ_EINVAL);
    // clang-format on

    pj_status_t status = pjmedia_codec_speex_init(endpt, c->speex.option, c->speex.quality, c->speex.complexity);
    if (status != PJ_SUCCESS) return status;
    // The iLBC mode value is passed to the G.729A init as well as to the iLBC init.
    status = pjmedia_codec_g729a_init(endpt, static_cast<int>(c->ilbc.mode));
    if (status != PJ_SUCCESS) return status;
    status = pjmedia_codec_ilbc_init(endpt, static_cast<int>(c->ilbc.mode));
    if (status != PJ_SUCCESS) return status;
    status = pjmedia_codec_gsm_init(endpt);
    if (status != PJ_SUCCESS) return status;
    status = pjmedia_codec_g711_init(endpt);
    if (status != PJ_SUCCESS) return status;
    // G.722 comes last, and its status is returned unchanged.
    return pjmedia_codec_g722_init(endpt);
}
