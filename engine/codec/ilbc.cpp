/*
 * Checks the endpoint and a 20- or 30-ms mode, then logs a skip and succeeds without registering.
 */
#include "engine/codec/ilbc.h"

#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"

pj_status_t pjmedia_codec_ilbc_init(pjmedia_endpt* endpt, int mode) {
    PJ_ASSERT_RETURN(endpt && (mode == 20 || mode == 30), PJ_EINVAL);
    PJ_LOG(4, ("ilbc", "iLBC not available in this build, skipped"));
    return PJ_SUCCESS;
}
