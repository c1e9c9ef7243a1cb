/*
 * Turns status codes into text in three ways: success, the operating system's error range, and a
 * fixed table of library codes. Any other code gets a numeric fallback.
 */
#include "engine/base/pj_errno.h"

#include <cstdio>
#include <cstring>

namespace {

struct ErrorText {
    pj_status_t code;
    const char* text;
};

const ErrorText kErrorTexts[] = {
    {PJ_EUNKNOWN, "Unknown Error (PJ_EUNKNOWN)"},
    {PJ_EPENDING, "Pending operation (PJ_EPENDING)"},
    {PJ_ETOOMANYCONN, "Too many connecting sockets (PJ_ETOOMANYCONN)"},
    {PJ_EINVAL, "Invalid argument (PJ_EINVAL)"},
    {PJ_ENAMETOOLONG, "Name too long (PJ_ENAMETOOLONG)"},
    {PJ_ENOTFOUND, "Not found (PJ_ENOTFOUND)"},
    {PJ_ENOMEM, "Not enough memory (PJ_ENOMEM)"},
    {PJ_EBUG, "BUG DETECTED (PJ_EBUG)"},
    {PJ_ETIMEDOUT, "Operation timed out (PJ_ETIMEDOUT)"},
    {PJ_ETOOMANY, "Too many objects of the specified type (PJ_ETOOMANY)"},
    {PJ_EBUSY, "Object is busy (PJ_EBUSY)"},
    {PJ_ENOTSUP, "Option/operation is not supported (PJ_ENOTSUP)"},
    {PJ_EINVALIDOP, "Invalid operation (PJ_EINVALIDOP)"},
    {PJ_ECANCELLED, "Operation cancelled (PJ_ECANCELLED)"},
    {PJ_EEXISTS, "Object already exists (PJ_EEXISTS)"},
    {PJ_EEOF, "End of file (PJ_EEOF)"},
    {PJ_ETOOBIG, "Size is too big (PJ_ETOOBIG)"},
    {PJ_ERESOLVE, "gethostbyname() has returned error (PJ_ERESOLVE)"},
    {PJ_ETOOSMALL, "Size is too short (PJ_ETOOSMALL)"},
    {PJ_EIGNORED, "Ignored (PJ_EIGNORED)"},
    {PJ_EGONE, "Object no longer exists (PJ_EGONE)"},
    {PJ_ESOCKETSTOP, "Socket is stopped (PJ_ESOCKETSTOP)"},
    {PJMEDIA_CODEC_EUNSUP, "Unsupported media codec (PJMEDIA_CODEC_EUNSUP)"},
    {PJMEDIA_CODEC_EFAILED, "Codec internal creation error (PJMEDIA_CODEC_EFAILED)"},
    {PJMEDIA_CODEC_EFRMTOOSHORT, "Codec frame is too short (PJMEDIA_CODEC_EFRMTOOSHORT)"},
    {PJMEDIA_CODEC_EPCMTOOSHORT, "PCM frame is too short (PJMEDIA_CODEC_EPCMTOOSHORT)"},
    {PJMEDIA_CODEC_EFRMINLEN, "Invalid codec frame length (PJMEDIA_CODEC_EFRMINLEN)"},
    {PJMEDIA_CODEC_EPCMFRMINLEN, "Invalid PCM frame length (PJMEDIA_CODEC_EPCMFRMINLEN)"},
    {PJMEDIA_CODEC_EINMODE, "Invalid codec mode (PJMEDIA_CODEC_EINMODE)"},
    {PJMEDIA_EAUD_SYSERR, "Sound device cannot be opened (PJMEDIA_EAUD_SYSERR)"},
    {PJMEDIA_EAUD_INVDEV, "No such sound device (PJMEDIA_EAUD_INVDEV)"},
};

}  // namespace

pj_str_t pj_strerror(pj_status_t status, char* buf, pj_size_t size) {
    pj_str_t result{buf, 0};
    // A null buffer or a zero size returns an empty text pointing at buf, and nothing is written.
    if (!buf || size == 0) return result;
    int n = 0;
    // 0 gives "Success". Statuses from 120000 up to 169999 are errno values offset by
    // PJ_ERRNO_START_SYS, so 120002 is described by strerror(2). Everything else goes to the
    // table.
    if (status == PJ_SUCCESS) {
        n = std::snprintf(buf, size, "Success");
    } else if (status >= PJ_ERRNO_START_SYS && status < PJ_ERRNO_START_SYS + 50000) {
        // The operating system's errno values; the library's own spaces lie above.
        n = std::snprintf(buf, size, "%s", std::strerror(PJ_STATUS_TO_OS(status)));
    } else {
        const char* text = nullptr;
        // Scans the whole table without stopping at a match.
        for (const auto& e : kErrorTexts)
            if (e.code == status) text = e.text;
        n = text ? std::snprintf(buf, size, "%s", text) : std::snprintf(buf, size, "Unknown error %d", status);
    }
    // snprintf reports the length it wanted, so a truncated text is clamped to size - 1. With size
    // 8, "Invalid argument (PJ_EINVAL)" becomes "Invalid" and slen is 7. A negative result from
    // snprintf counts as 0.
    if (n < 0) n = 0;
    result.slen = static_cast<pj_ssize_t>(static_cast<pj_size_t>(n) < size ? n : size - 1);
    return result;
}
