/*
 * Hands out tick and wall time either from the system clocks or from two frozen millisecond
 * counters. One mutex guards the mode flag and both counters, so a reader never sees a mode switch
 * half done.
 */
#include "engine/base/pj_clock.h"

#include <chrono>
#include <mutex>

namespace {

std::mutex g_mutex;
bool g_manual = false;
long long g_manual_tick_ms = 0;
long long g_manual_wall_ms = 0;

long long real_tick_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

long long real_wall_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void set_from_ms(pj_time_val* tv, long long ms) {
    tv->sec = static_cast<long>(ms / 1000);
    tv->msec = static_cast<long>(ms % 1000);
}

}  // namespace

// {2, 1500} becomes {3, 500} and {1, -200} becomes {0, 800}, both by way of one millisecond total.
void pj_time_val_normalize(pj_time_val* t) {
    long long ms = static_cast<long long>(t->sec) * 1000 + t->msec;
    // Keep the sign on sec so negative differences stay meaningful.
    t->sec = static_cast<long>(ms / 1000);
    t->msec = static_cast<long>(ms % 1000);
    if (t->msec < 0 && t->sec > 0) {
        t->sec -= 1;
        t->msec += 1000;
    } else if (t->msec > 0 && t->sec < 0) {
        t->sec += 1;
        t->msec -= 1000;
    }
}

pj_status_t pj_gettickcount(pj_time_val* tv) {
    std::lock_guard<std::mutex> lock(g_mutex);
    set_from_ms(tv, g_manual ? g_manual_tick_ms : real_tick_ms());
    return PJ_SUCCESS;
}

pj_status_t pj_gettimeofday(pj_time_val* tv) {
    std::lock_guard<std::mutex> lock(g_mutex);
    set_from_ms(tv, g_manual ? g_manual_wall_ms : real_wall_ms());
    return PJ_SUCCESS;
}

void pj_clock_set_manual(bool manual) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Switching manual mode on takes a snapshot of the real clocks, so time freezes where it was.
    // Switching it on again while already manual keeps the values advanced so far.
    if (manual && !g_manual) {
        g_manual_tick_ms = real_tick_ms();
        g_manual_wall_ms = real_wall_ms();
    }
    g_manual = manual;
}

bool pj_clock_is_manual(void) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_manual;
}

void pj_clock_advance(long msec) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Does nothing outside manual mode and for zero or negative steps, so manual time never moves
    // backwards here.
    if (!g_manual || msec <= 0) return;
    g_manual_tick_ms += msec;
    g_manual_wall_ms += msec;
}

void pj_clock_set_wall(const pj_time_val* tv) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_manual) g_manual_wall_ms = static_cast<long long>(tv->sec) * 1000 + tv->msec;
}
