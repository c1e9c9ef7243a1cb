#pragma once
// Status codes of the media layer beyond the codec ones in engine/base.
#include "engine/base/pj_errno.h"

#ifndef PJMEDIA_SDP_EINSDP
#define PJMEDIA_SDP_EINSDP (PJMEDIA_ERRNO_START + 20)  // not a usable SDP
#endif
#ifndef PJMEDIA_SDP_EMISSINGCONN
#define PJMEDIA_SDP_EMISSINGCONN (PJMEDIA_ERRNO_START + 26)  // no "c=" for an active stream
#endif
#ifndef PJMEDIA_SDPNEG_NOANSCODEC
#define PJMEDIA_SDPNEG_NOANSCODEC (PJMEDIA_ERRNO_START + 49)  // no codec in common
#endif
#ifndef PJMEDIA_SDPNEG_EANSNOMEDIA
#define PJMEDIA_SDPNEG_EANSNOMEDIA (PJMEDIA_ERRNO_START + 43)  // answer has no matching stream
#endif
#ifndef PJMEDIA_EINVALIDPT
#define PJMEDIA_EINVALIDPT (PJMEDIA_ERRNO_START + 101)  // payload type out of range
#endif
