/*
 * Formats a log line into a fixed stack buffer and hands it to a replaceable writer. The level,
 * decoration flags and writer are held in atomics, so any thread may change them. pj_log_write,
 * pj_log_call and the PJ_LOG macro all lead into pj_log_vwrite, which checks the level again for
 * callers that bypass the macro.
 */
#include "engine/base/pj_log.h"

#include "engine/base/pj_clock.h"

#include <atomic>
#include <cstdio>
#include <ctime>

namespace {

// At level 0 only lines logged at level 0 or below are written.
std::atomic<int> g_level{0};
std::atomic<unsigned> g_decor{PJ_LOG_HAS_TIME | PJ_LOG_HAS_SENDER | PJ_LOG_HAS_NEWLINE};

void default_writer(int, const char* line, int len) {
    std::fwrite(line, 1, static_cast<size_t>(len), stdout);
    std::fflush(stdout);
}

std::atomic<pj_log_func*> g_func{&default_writer};

constexpr int kSenderWidth = 20;

}  // namespace

void pj_log_set_level(int level) {
    g_level = level;
}

int pj_log_get_level(void) {
    return g_level;
}

void pj_log_set_decor(unsigned decor) {
    g_decor = decor;
}

unsigned pj_log_get_decor(void) {
    return g_decor;
}

void pj_log_set_log_func(pj_log_func* func) {
    g_func = func ? func : &default_writer;
}

pj_log_func* pj_log_get_log_func(void) {
    return g_func;
}

void pj_log_vwrite(int level, const char* sender, const char* format, va_list args) {
    if (level > g_level) return;
    char line[PJ_LOG_MAX_SIZE];
    const int room = static_cast<int>(sizeof(line)) - 2;  // keep space for "\n\0"
    int len = 0;
    // Read once, so a concurrent pj_log_set_decor cannot change the flags halfway through a line.
    const unsigned decor = g_decor;
    if (decor & PJ_LOG_HAS_TIME) {
        pj_time_val now;
        pj_gettimeofday(&now);
        const std::time_t secs = static_cast<std::time_t>(now.sec);
        std::tm parts{};
        localtime_r(&secs, &parts);
        len += std::snprintf(line + len, static_cast<size_t>(room - len), "%02d:%02d:%02d.%03ld ", parts.tm_hour,
                             parts.tm_min, parts.tm_sec, now.msec);
    }
    if ((decor & PJ_LOG_HAS_SENDER) && sender && len < room) {
        // The sender is right-aligned in a 20-character column, and longer senders are not cut.
        const int n = std::snprintf(line + len, static_cast<size_t>(room - len), "%*s ", kSenderWidth, sender);
        // snprintf returns the length it wanted; when that does not fit, the truncated text ends
        // at room - 1, so len is set there. The two bytes held back by room still leave space for
        // the newline and the NUL.
        len = n < 0 ? len : (len + n < room ? len + n : room - 1);
    }
    if (len < room) {
        const int n = std::vsnprintf(line + len, static_cast<size_t>(room - len), format, args);
        len = n < 0 ? len : (len + n < room ? len + n : room - 1);
    }
    if (decor & PJ_LOG_HAS_NEWLINE) line[len++] = '\n';
    line[len] = '\0';
    // len counts the newline but not the NUL.
    g_func.load()(level, line, len);
}

void pj_log_write(int level, const char* sender, const char* format, ...) {
    va_list args;
    va_start(args, format);
    pj_log_vwrite(level, sender, format, args);
    va_end(args);
}

void pj_log_call::operator()(const char* sender, const char* format, ...) const {
    va_list args;
    va_start(args, format);
    pj_log_vwrite(level, sender, format, args);
    va_end(args);
}
