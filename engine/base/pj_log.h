// Levelled log: PJ_LOG(level, (sender, fmt, ...)). A line is written when its
// level is at most the current level (0 = nothing, 6 = everything). The engine
// runs at 0. Lines go to the installed writer (stdout by default).
#pragma once

#include "engine/base/pj_types.h"

#include <cstdarg>

#define PJ_LOG_MAX_LEVEL 6
#define PJ_LOG_MAX_SIZE 4000

// Decoration flags of a line.
enum pj_log_decoration {
    PJ_LOG_HAS_TIME = 1,     // "HH:MM:SS.mmm " (wall clock)
    PJ_LOG_HAS_SENDER = 2,   // sender padded to a column
    PJ_LOG_HAS_NEWLINE = 4,  // trailing line feed
};

typedef void pj_log_func(int level, const char* line, int len);

void pj_log_set_level(int level);
int pj_log_get_level(void);
void pj_log_set_decor(unsigned decor);
unsigned pj_log_get_decor(void);
// nullptr restores the default writer (standard output).
void pj_log_set_log_func(pj_log_func* func);
pj_log_func* pj_log_get_log_func(void);

void pj_log_write(int level, const char* sender, const char* format, ...) __attribute__((format(printf, 3, 4)));
void pj_log_vwrite(int level, const char* sender, const char* format, va_list args);

// Lets PJ_LOG take its arguments in one parenthesised group.
struct pj_log_call {
    int level;
    void operator()(const char* sender, const char* format, ...) const __attribute__((format(printf, 3, 4)));
};

#define PJ_LOG(level, arg)                                                       \
    do {                                                                         \
        const int pj_log_level_ = (level);                                       \
        if (pj_log_level_ <= pj_log_get_level()) pj_log_call{pj_log_level_} arg; \
    } while (0)
