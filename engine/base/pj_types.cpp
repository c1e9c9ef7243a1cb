/*
 * Length-counted string wrappers and comparisons, plus the assertion hook that the PJ_ASSERT
 * macros call.
 */
#include "engine/base/pj_types.h"

#include "engine/base/pj_log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

pj_str_t pj_str(char* text) {
    // A null text gives a zero-length string with a null pointer.
    pj_str_t s{text, text ? static_cast<pj_ssize_t>(std::strlen(text)) : 0};
    return s;
}

pj_str_t pj_cstr(const char* text) {
    return pj_str(const_cast<char*>(text));
}

namespace {

// Returns only -1, 0 or 1; when the common prefix matches, the shorter text sorts first, so "ab"
// comes before "abc".
int compare_bytes(const char* a, pj_ssize_t alen, const char* b, pj_ssize_t blen, bool ignore_case) {
    const pj_ssize_t n = alen < blen ? alen : blen;
    if (n > 0) {
        const int r =
            ignore_case ? strncasecmp(a, b, static_cast<size_t>(n)) : std::memcmp(a, b, static_cast<size_t>(n));
        if (r != 0) return r < 0 ? -1 : 1;
    }
    if (alen == blen) return 0;
    return alen < blen ? -1 : 1;
}

pj_ssize_t len_of(const char* s) {
    return s ? static_cast<pj_ssize_t>(std::strlen(s)) : 0;
}

}  // namespace

int pj_strcmp(const pj_str_t* a, const pj_str_t* b) {
    return compare_bytes(a->ptr, a->slen, b->ptr, b->slen, false);
}

int pj_strcmp2(const pj_str_t* a, const char* b) {
    return compare_bytes(a->ptr, a->slen, b, len_of(b), false);
}

int pj_stricmp(const pj_str_t* a, const pj_str_t* b) {
    return compare_bytes(a->ptr, a->slen, b->ptr, b->slen, true);
}

int pj_stricmp2(const pj_str_t* a, const char* b) {
    return compare_bytes(a->ptr, a->slen, b, len_of(b), true);
}

int pj_strnicmp(const pj_str_t* a, const pj_str_t* b, pj_size_t n) {
    const pj_ssize_t limit = static_cast<pj_ssize_t>(n);
    // Both lengths are capped at n, so "SIPx" and "sip" with n 3 compare equal.
    return compare_bytes(a->ptr, a->slen < limit ? a->slen : limit, b->ptr, b->slen < limit ? b->slen : limit, true);
}

int pj_strnicmp2(const pj_str_t* a, const char* b, pj_size_t n) {
    pj_str_t bs = pj_cstr(b);
    return pj_strnicmp(a, &bs, n);
}

pj_size_t pj_str_copy_to(char* dst, pj_size_t size, const pj_str_t* src) {
    if (size == 0) return 0;
    pj_size_t n = src->slen > 0 ? static_cast<pj_size_t>(src->slen) : 0;
    // Truncates to leave room for the NUL: slen 10 into a 4-byte buffer copies 3 characters.
    if (n > size - 1) n = size - 1;
    if (n) std::memcpy(dst, src->ptr, n);
    dst[n] = '\0';
    return n;
}

namespace {
#ifdef NDEBUG
std::atomic<bool> g_assert_abort{false};
#else
// Aborting defaults to on when NDEBUG is not defined and to off otherwise.
std::atomic<bool> g_assert_abort{true};
#endif
}  // namespace

void pj_assert_set_abort(pj_bool_t abort_on_failure) {
    g_assert_abort = abort_on_failure != 0;
}

void pj_assert_fail(const char* expr, const char* file, int line) {
    // This log line appears only when the log level is at least 1, while the stderr message below
    // is written whatever the level.
    PJ_LOG(1, ("assert", "Assertion failed: %s (%s:%d)", expr, file, line));
    if (g_assert_abort) {
        std::fprintf(stderr, "Assertion failed: %s (%s:%d)\n", expr, file, line);
        std::abort();
    }
}
