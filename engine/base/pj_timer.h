// Timer heap: entries scheduled with a delay fire from pj_timer_heap_poll once
// the tick count (pj_gettickcount) reaches their time. Thread-safe; callbacks
// run without the heap's lock held, so they may schedule or cancel entries.
#pragma once

#include "engine/base/pj_clock.h"
#include "engine/base/pj_types.h"

struct pj_timer_heap_t;
struct pj_timer_entry;

typedef void pj_timer_heap_callback(pj_timer_heap_t* heap, pj_timer_entry* entry);

struct pj_timer_entry {
    void* user_data;
    int id;  // free for the owner's use
    pj_timer_heap_callback* cb;
    // Owned by the heap: 0 when not scheduled.
    long long _timer_id;
    pj_time_val _timer_value;  // due time (tick count) while scheduled
};

pj_timer_entry* pj_timer_entry_init(pj_timer_entry* entry, int id, void* user_data, pj_timer_heap_callback* cb);
pj_bool_t pj_timer_entry_running(const pj_timer_entry* entry);

pj_status_t pj_timer_heap_create(pj_timer_heap_t** p_heap);
void pj_timer_heap_destroy(pj_timer_heap_t* heap);

// PJ_EINVALIDOP when the entry is already scheduled; PJ_EINVAL without a callback.
pj_status_t pj_timer_heap_schedule(pj_timer_heap_t* heap, pj_timer_entry* entry, const pj_time_val* delay);
pj_status_t pj_timer_heap_schedule_w_id(pj_timer_heap_t* heap, pj_timer_entry* entry, const pj_time_val* delay,
                                        int id_val);
// Returns the number of entries cancelled (0 or 1).
int pj_timer_heap_cancel(pj_timer_heap_t* heap, pj_timer_entry* entry);
// Cancels the entry when scheduled and sets its id to id_val either way;
// returns the number of entries cancelled.
int pj_timer_heap_cancel_if_active(pj_timer_heap_t* heap, pj_timer_entry* entry, int id_val);

pj_size_t pj_timer_heap_count(pj_timer_heap_t* heap);
// PJ_ENOTFOUND when empty; else the earliest due time (tick count).
pj_status_t pj_timer_heap_earliest_time(pj_timer_heap_t* heap, pj_time_val* due);

// Fires every entry due when the poll starts (earliest first) and returns
// how many fired; entries scheduled by those callbacks wait for a later poll. When
// next_delay is given it receives the delay to the next entry, or a large
// value (sec = 2147483647 / 1000) when none is left.
unsigned pj_timer_heap_poll(pj_timer_heap_t* heap, pj_time_val* next_delay);
