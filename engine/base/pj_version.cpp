/*
 * Returns the version string and a system description built once from uname.
 */
#include "engine/base/pj_version.h"

#include <cstdio>
#include <mutex>
#include <sys/utsname.h>

const char* pj_get_version(void) {
    return PJ_VERSION;
}

const char* pj_get_sys_info_text(void) {
    static char text[256];
    static std::once_flag once;
    std::call_once(once, [] {
        utsname u{};
        // Each field is cut at 60 characters, so the text always fits in 256 bytes.
        if (uname(&u) == 0)
            std::snprintf(text, sizeof(text), "%.60s-%.60s-%.60s", u.machine, u.sysname, u.release);
        else
            std::snprintf(text, sizeof(text), "unknown");
    });
    return text;
}
