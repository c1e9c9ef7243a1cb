// Status codes of the engine. Values are fixed: the servers' logs, the
// configuration parser and the codec layer report them as numbers.
#pragma once

#include "engine/base/pj_types.h"

#define PJ_ERRNO_START 20000
#define PJ_ERRNO_START_STATUS (PJ_ERRNO_START + 50000)      // 70000
#define PJ_ERRNO_START_SYS (PJ_ERRNO_START_STATUS + 50000)  // 120000: errno values

#define PJ_EUNKNOWN (PJ_ERRNO_START_STATUS + 1)      // 70001
#define PJ_EPENDING (PJ_ERRNO_START_STATUS + 2)      // 70002
#define PJ_ETOOMANYCONN (PJ_ERRNO_START_STATUS + 3)  // 70003
#define PJ_EINVAL (PJ_ERRNO_START_STATUS + 4)        // 70004
#define PJ_ENAMETOOLONG (PJ_ERRNO_START_STATUS + 5)  // 70005
#define PJ_ENOTFOUND (PJ_ERRNO_START_STATUS + 6)     // 70006
#define PJ_ENOMEM (PJ_ERRNO_START_STATUS + 7)        // 70007
#define PJ_EBUG (PJ_ERRNO_START_STATUS + 8)          // 70008
#define PJ_ETIMEDOUT (PJ_ERRNO_START_STATUS + 9)     // 70009
#define PJ_ETOOMANY (PJ_ERRNO_START_STATUS + 10)     // 70010
#define PJ_EBUSY (PJ_ERRNO_START_STATUS + 11)        // 70011
#define PJ_ENOTSUP (PJ_ERRNO_START_STATUS + 12)      // 70012
#define PJ_EINVALIDOP (PJ_ERRNO_START_STATUS + 13)   // 70013
#define PJ_ECANCELLED (PJ_ERRNO_START_STATUS + 14)   // 70014
#define PJ_EEXISTS (PJ_ERRNO_START_STATUS + 15)      // 70015
#define PJ_EEOF (PJ_ERRNO_START_STATUS + 16)         // 70016
#define PJ_ETOOBIG (PJ_ERRNO_START_STATUS + 17)      // 70017
#define PJ_ERESOLVE (PJ_ERRNO_START_STATUS + 18)     // 70018
#define PJ_ETOOSMALL (PJ_ERRNO_START_STATUS + 19)    // 70019
#define PJ_EIGNORED (PJ_ERRNO_START_STATUS + 20)     // 70020
#define PJ_EGONE (PJ_ERRNO_START_STATUS + 23)        // 70023
#define PJ_ESOCKETSTOP (PJ_ERRNO_START_STATUS + 24)  // 70024

// An operating-system error number as a status.
#define PJ_STATUS_FROM_OS(e) ((e) == 0 ? PJ_SUCCESS : (e) + PJ_ERRNO_START_SYS)
#define PJ_STATUS_TO_OS(s) ((s) == 0 ? 0 : (s)-PJ_ERRNO_START_SYS)

// Media layer.
#define PJMEDIA_ERRNO_START (PJ_ERRNO_START + 200000)          // 220000
#define PJMEDIA_CODEC_EUNSUP (PJMEDIA_ERRNO_START + 80)        // 220080
#define PJMEDIA_CODEC_EFAILED (PJMEDIA_ERRNO_START + 81)       // 220081
#define PJMEDIA_CODEC_EFRMTOOSHORT (PJMEDIA_ERRNO_START + 82)  // 220082
#define PJMEDIA_CODEC_EPCMTOOSHORT (PJMEDIA_ERRNO_START + 83)  // 220083
#define PJMEDIA_CODEC_EFRMINLEN (PJMEDIA_ERRNO_START + 84)     // 220084
#define PJMEDIA_CODEC_EPCMFRMINLEN (PJMEDIA_ERRNO_START + 85)  // 220085
#define PJMEDIA_CODEC_EINMODE (PJMEDIA_ERRNO_START + 86)       // 220086

// Sound devices.
#define PJMEDIA_AUDIODEV_ERRNO_START (PJ_ERRNO_START + 400000)  // 420000
#define PJMEDIA_EAUD_SYSERR (PJMEDIA_AUDIODEV_ERRNO_START + 2)  // 420002: the sound system would not open it
#define PJMEDIA_EAUD_INVDEV (PJMEDIA_AUDIODEV_ERRNO_START + 4)  // 420004: no such device

// Writes a short description of the status into buf (always terminated) and
// returns it as text.
pj_str_t pj_strerror(pj_status_t status, char* buf, pj_size_t size);
