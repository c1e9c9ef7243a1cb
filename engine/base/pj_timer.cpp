/*
 * Keeps scheduled entries in an ordered map keyed by due tick time in milliseconds and a rising
 * sequence number, so the earliest entry is always the map's first. Entries belong to the caller;
 * the heap stores only pointers and marks an entry as scheduled by giving its _timer_id the
 * sequence number. Scheduling, cancelling and polling all take one recursive mutex, which lets the
 * _w_id variant call pj_timer_heap_schedule while holding it. Polling removes each due entry under
 * the lock and runs its callback after unlocking.
 */
#include "engine/base/pj_timer.h"

#include "engine/base/pj_errno.h"

#include <climits>
#include <map>
#include <mutex>
#include <utility>

struct pj_timer_heap_t {
    std::recursive_mutex mutex;
    // (due ms, sequence) -> entry; the sequence keeps equal due times in
    // scheduling order and doubles as the entry's handle.
    std::map<std::pair<long long, long long>, pj_timer_entry*> entries;
    // Starts at 1 because a _timer_id of 0 means not scheduled.
    long long next_seq = 1;
};

namespace {

long long now_ms() {
    pj_time_val now;
    pj_gettickcount(&now);
    return PJ_TIME_VAL_MSEC(now);
}

long long due_ms(const pj_timer_entry* e) {
    // Rebuilds the map key from the due time stored in the entry, so sec 12 and msec 345 give
    // 12345.
    return static_cast<long long>(e->_timer_value.sec) * 1000 + e->_timer_value.msec;
}

int cancel_locked(pj_timer_heap_t* heap, pj_timer_entry* entry) {
    if (entry->_timer_id == 0) return 0;
    auto it = heap->entries.find({due_ms(entry), entry->_timer_id});
    // Cleared before the lookup, so the entry reads as not running even when the map no longer
    // holds it.
    entry->_timer_id = 0;
    // The pointer check keeps a key that now maps to a different entry from being erased.
    if (it == heap->entries.end() || it->second != entry) return 0;
    heap->entries.erase(it);
    return 1;
}

}  // namespace

pj_timer_entry* pj_timer_entry_init(pj_timer_entry* entry, int id, void* user_data, pj_timer_heap_callback* cb) {
    entry->id = id;
    entry->user_data = user_data;
    entry->cb = cb;
    entry->_timer_id = 0;
    entry->_timer_value = {0, 0};
    return entry;
}

pj_bool_t pj_timer_entry_running(const pj_timer_entry* entry) {
    return entry->_timer_id != 0 ? PJ_TRUE : PJ_FALSE;
}

pj_status_t pj_timer_heap_create(pj_timer_heap_t** p_heap) {
    PJ_ASSERT_RETURN(p_heap, PJ_EINVAL);
    *p_heap = new pj_timer_heap_t;
    return PJ_SUCCESS;
}

void pj_timer_heap_destroy(pj_timer_heap_t* heap) {
    if (!heap) return;
    {
        std::lock_guard<std::recursive_mutex> lock(heap->mutex);
        // Entries still scheduled are marked idle, so their owners see them as not running once
        // the heap is gone.
        for (auto& kv : heap->entries) kv.second->_timer_id = 0;
        heap->entries.clear();
    }
    delete heap;
}

pj_status_t pj_timer_heap_schedule(pj_timer_heap_t* heap, pj_timer_entry* entry, const pj_time_val* delay) {
    PJ_ASSERT_RETURN(heap && entry && delay, PJ_EINVAL);
    PJ_ASSERT_RETURN(entry->cb != nullptr, PJ_EINVAL);
    std::lock_guard<std::recursive_mutex> lock(heap->mutex);
    if (entry->_timer_id != 0) return PJ_EINVALIDOP;
    long long delay_ms = PJ_TIME_VAL_MSEC(*delay);
    // A negative delay makes the entry due at once, so it fires at the next poll.
    if (delay_ms < 0) delay_ms = 0;
    const long long due = now_ms() + delay_ms;
    entry->_timer_id = heap->next_seq++;
    // A due time of 12345 ms is stored as sec 12 and msec 345, the same split due_ms reverses.
    entry->_timer_value.sec = static_cast<long>(due / 1000);
    entry->_timer_value.msec = static_cast<long>(due % 1000);
    heap->entries.emplace(std::make_pair(due, entry->_timer_id), entry);
    return PJ_SUCCESS;
}

pj_status_t pj_timer_heap_schedule_w_id(pj_timer_heap_t* heap, pj_timer_entry* entry, const pj_time_val* delay,
                                        int id_val) {
    PJ_ASSERT_RETURN(heap && entry, PJ_EINVAL);
    std::lock_guard<std::recursive_mutex> lock(heap->mutex);
    const pj_status_t status = pj_timer_heap_schedule(heap, entry, delay);
    // The id changes only when scheduling succeeded.
    if (status == PJ_SUCCESS) entry->id = id_val;
    return status;
}

int pj_timer_heap_cancel(pj_timer_heap_t* heap, pj_timer_entry* entry) {
    PJ_ASSERT_RETURN(heap && entry, 0);
    std::lock_guard<std::recursive_mutex> lock(heap->mutex);
    return cancel_locked(heap, entry);
}

int pj_timer_heap_cancel_if_active(pj_timer_heap_t* heap, pj_timer_entry* entry, int id_val) {
    PJ_ASSERT_RETURN(heap && entry, 0);
    std::lock_guard<std::recursive_mutex> lock(heap->mutex);
    const int n = cancel_locked(heap, entry);
    // Set whether or not anything was cancelled.
    entry->id = id_val;
    return n;
}

pj_size_t pj_timer_heap_count(pj_timer_heap_t* heap) {
    std::lock_guard<std::recursive_mutex> lock(heap->mutex);
    return heap->entries.size();
}

pj_status_t pj_timer_heap_earliest_time(pj_timer_heap_t* heap, pj_time_val* due) {
    std::lock_guard<std::recursive_mutex> lock(heap->mutex);
    if (heap->entries.empty()) return PJ_ENOTFOUND;
    const long long ms = heap->entries.begin()->first.first;
    due->sec = static_cast<long>(ms / 1000);
    due->msec = static_cast<long>(ms % 1000);
    return PJ_SUCCESS;
}

unsigned pj_timer_heap_poll(pj_timer_heap_t* heap, pj_time_val* next_delay) {
    unsigned fired = 0;
    // Read once, so entries that fall due while callbacks run wait for the next poll.
    const long long now = now_ms();
    long long seq_limit;
    {
        std::lock_guard<std::recursive_mutex> lock(heap->mutex);
        // Sequence numbers at or above this one are handed out during this poll.
        seq_limit = heap->next_seq;
    }
    for (;;) {
        pj_timer_entry* entry = nullptr;
        {
            std::lock_guard<std::recursive_mutex> lock(heap->mutex);
            // Entries scheduled by callbacks of this poll wait for the next
            // one, so a callback that reschedules itself at once cannot spin.
            auto it = heap->entries.begin();
            while (it != heap->entries.end() && it->first.first <= now && it->first.second >= seq_limit) ++it;
            // Stops once the first candidate is not yet due; any earlier due entries were already
            // taken by this loop.
            if (it == heap->entries.end() || it->first.first > now) break;
            entry = it->second;
            heap->entries.erase(it);
            // Cleared before the callback runs, so the callback can schedule the entry again.
            entry->_timer_id = 0;
        }
        // Outside the lock: the callback may reschedule or free its entry.
        entry->cb(heap, entry);
        ++fired;
    }
    if (next_delay) {
        std::lock_guard<std::recursive_mutex> lock(heap->mutex);
        if (heap->entries.empty()) {
            // With no entry left this reports a delay of 2147483 seconds.
            next_delay->sec = INT_MAX / 1000;
            next_delay->msec = 0;
        } else {
            // Measured from the current time again, because the callbacks may have taken a while.
            long long wait = heap->entries.begin()->first.first - now_ms();
            if (wait < 0) wait = 0;
            next_delay->sec = static_cast<long>(wait / 1000);
            next_delay->msec = static_cast<long>(wait % 1000);
        }
    }
    return fired;
}
