// Status codes of the SIP layer, in the range the library reserves for it.
#pragma once

#include "engine/base/pj_errno.h"

#define PJSIP_ERRNO_START 170000
// A SIP status code carried as a status (e.g. 171408 for a time-out).
#define PJSIP_ERRNO_FROM_SIP_STATUS(code) (PJSIP_ERRNO_START + 1000 + (code))
#define PJSIP_EINVALIDMSG (PJSIP_ERRNO_START + 20)    // 170020: unparsable message
#define PJSIP_EINVALIDURI (PJSIP_ERRNO_START + 39)    // 170039: URI without a host
#define PJSIP_EMSGTOOLONG (PJSIP_ERRNO_START + 22)    // 170022: frame would not fit
#define PJSIP_ETPNOTAVAIL (PJSIP_ERRNO_START + 60)    // 170060: transport paused or closed
#define PJSIP_EPENDINGTX (PJSIP_ERRNO_START + 61)     // 170061: send slot busy
#define PJSIP_ETSXDESTROYED (PJSIP_ERRNO_START + 71)  // 170071
