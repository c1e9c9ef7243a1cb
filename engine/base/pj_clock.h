// Time values, the monotonic tick count and the wall clock. Tests can switch
// the clock to manual mode and drive it, so nothing in the engine has to sleep.
#pragma once

#include "engine/base/pj_types.h"

struct pj_time_val {
    long sec;
    long msec;
};

// Brings msec into 0..999, carrying into sec.
void pj_time_val_normalize(pj_time_val* t);

#define PJ_TIME_VAL_MSEC(t) ((t).sec * 1000 + (t).msec)
#define PJ_TIME_VAL_EQ(a, b) ((a).sec == (b).sec && (a).msec == (b).msec)
#define PJ_TIME_VAL_GT(a, b) ((a).sec > (b).sec || ((a).sec == (b).sec && (a).msec > (b).msec))
#define PJ_TIME_VAL_GTE(a, b) (PJ_TIME_VAL_GT(a, b) || PJ_TIME_VAL_EQ(a, b))
#define PJ_TIME_VAL_LT(a, b) (!PJ_TIME_VAL_GTE(a, b))
#define PJ_TIME_VAL_LTE(a, b) (!PJ_TIME_VAL_GT(a, b))
#define PJ_TIME_VAL_ADD(a, b)        \
    do {                             \
        (a).sec += (b).sec;          \
        (a).msec += (b).msec;        \
        pj_time_val_normalize(&(a)); \
    } while (0)
#define PJ_TIME_VAL_SUB(a, b)        \
    do {                             \
        (a).sec -= (b).sec;          \
        (a).msec -= (b).msec;        \
        pj_time_val_normalize(&(a)); \
    } while (0)

// Monotonic time since an arbitrary start.
pj_status_t pj_gettickcount(pj_time_val* tv);
// Wall clock: seconds and milliseconds since 1970.
pj_status_t pj_gettimeofday(pj_time_val* tv);

// Manual mode freezes both clocks at their current values; they then move
// only by pj_clock_advance. Switching manual mode off returns to real time.
void pj_clock_set_manual(bool manual);
bool pj_clock_is_manual(void);
void pj_clock_advance(long msec);
// In manual mode, sets the wall clock (the tick count is not changed).
void pj_clock_set_wall(const pj_time_val* tv);
