// Recursive mutex and thread helpers of the engine.
#pragma once

#include "engine/base/pj_types.h"

struct pj_mutex_t;
struct pj_thread_t;

pj_status_t pj_mutex_create_recursive(const char* name, pj_mutex_t** p_mutex);
pj_status_t pj_mutex_lock(pj_mutex_t* mutex);
pj_status_t pj_mutex_unlock(pj_mutex_t* mutex);
// PJ_EBUSY when another thread holds it.
pj_status_t pj_mutex_trylock(pj_mutex_t* mutex);
pj_status_t pj_mutex_destroy(pj_mutex_t* mutex);

typedef int pj_thread_proc(void* arg);

// Starts a thread running proc(arg) at once.
pj_status_t pj_thread_create(const char* name, pj_thread_proc* proc, void* arg, pj_thread_t** p_thread);
const char* pj_thread_get_name(pj_thread_t* thread);
// Waits for the thread to end.
pj_status_t pj_thread_join(pj_thread_t* thread);
// Joins (when not joined yet) and frees the thread record.
pj_status_t pj_thread_destroy(pj_thread_t* thread);
pj_status_t pj_thread_sleep(unsigned msec);

// RAII guard for C++ callers.
class pj_mutex_guard {
public:
    explicit pj_mutex_guard(pj_mutex_t* m) : m_(m) { pj_mutex_lock(m_); }
    ~pj_mutex_guard() { pj_mutex_unlock(m_); }
    pj_mutex_guard(const pj_mutex_guard&) = delete;
    pj_mutex_guard& operator=(const pj_mutex_guard&) = delete;

private:
    pj_mutex_t* m_;
};
