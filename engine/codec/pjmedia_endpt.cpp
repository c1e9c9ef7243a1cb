/*
 * Wraps a codec manager in an opaque endpoint: the manager is created with the endpoint, and
 * destroyed, along with its factories, before the endpoint is freed.
 */
#include "engine/codec/pjmedia_endpt.h"

#include "engine/base/pj_errno.h"

struct pjmedia_endpt {
    pjmedia_codec_mgr* codec_mgr = nullptr;
};

// On manager failure the partly built endpoint is deleted and *p_endpt is left untouched.
pj_status_t pjmedia_endpt_create(pjmedia_endpt** p_endpt) {
    PJ_ASSERT_RETURN(p_endpt, PJ_EINVAL);
    auto* e = new pjmedia_endpt;
    const pj_status_t status = pjmedia_codec_mgr_create(&e->codec_mgr);
    if (status != PJ_SUCCESS) {
        delete e;
        return status;
    }
    *p_endpt = e;
    return PJ_SUCCESS;
}

// codec_mgr stays null, so pjmedia_endpt_get_codec_mgr returns null for it.
pj_status_t pjmedia_endpt_create_without_codec_mgr(pjmedia_endpt** p_endpt) {
    PJ_ASSERT_RETURN(p_endpt, PJ_EINVAL);
    *p_endpt = new pjmedia_endpt;
    return PJ_SUCCESS;
}

pj_status_t pjmedia_endpt_destroy(pjmedia_endpt* endpt) {
    PJ_ASSERT_RETURN(endpt, PJ_EINVAL);
    // Factories look the manager up through the endpoint while they go.
    pjmedia_codec_mgr_destroy(endpt->codec_mgr);
    endpt->codec_mgr = nullptr;
    delete endpt;
    return PJ_SUCCESS;
}

pjmedia_codec_mgr* pjmedia_endpt_get_codec_mgr(pjmedia_endpt* endpt) {
    return endpt ? endpt->codec_mgr : nullptr;
}

pj_pool_t* pjmedia_endpt_create_pool(pjmedia_endpt*, const char* name, pj_size_t initial, pj_size_t increment) {
    return pj_pool_create(name, initial, increment);
}
