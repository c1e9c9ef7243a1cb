/*
 * Wraps std::recursive_mutex and std::thread behind the C-style handles declared in the header.
 * Each handle is allocated with new and freed by its destroy call. A mutex is created, locked and
 * unlocked in balanced pairs, then destroyed. A thread is created, optionally joined, then
 * destroyed, and destroy joins first.
 */
#include "engine/base/pj_lock.h"

#include "engine/base/pj_errno.h"

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

struct pj_mutex_t {
    // Recursive: the owning thread may lock again and must unlock as many times before another
    // thread can take it.
    std::recursive_mutex mutex;
    std::string name;
};

struct pj_thread_t {
    std::thread thread;
    std::string name;
};

pj_status_t pj_mutex_create_recursive(const char* name, pj_mutex_t** p_mutex) {
    PJ_ASSERT_RETURN(p_mutex, PJ_EINVAL);
    auto* m = new pj_mutex_t;
    m->name = name ? name : "mutex";
    *p_mutex = m;
    return PJ_SUCCESS;
}

pj_status_t pj_mutex_lock(pj_mutex_t* mutex) {
    PJ_ASSERT_RETURN(mutex, PJ_EINVAL);
    mutex->mutex.lock();
    return PJ_SUCCESS;
}

pj_status_t pj_mutex_unlock(pj_mutex_t* mutex) {
    PJ_ASSERT_RETURN(mutex, PJ_EINVAL);
    mutex->mutex.unlock();
    return PJ_SUCCESS;
}

pj_status_t pj_mutex_trylock(pj_mutex_t* mutex) {
    PJ_ASSERT_RETURN(mutex, PJ_EINVAL);
    // A thread that already holds the mutex succeeds here too, because the lock is recursive.
    return mutex->mutex.try_lock() ? PJ_SUCCESS : PJ_EBUSY;
}

pj_status_t pj_mutex_destroy(pj_mutex_t* mutex) {
    delete mutex;
    return PJ_SUCCESS;
}

pj_status_t pj_thread_create(const char* name, pj_thread_proc* proc, void* arg, pj_thread_t** p_thread) {
    PJ_ASSERT_RETURN(proc && p_thread, PJ_EINVAL);
    auto* t = new pj_thread_t;
    t->name = name ? name : "thread";
    // The int that proc returns is dropped, and the thread is already running before the record is
    // handed back.
    t->thread = std::thread([proc, arg] { proc(arg); });
    *p_thread = t;
    return PJ_SUCCESS;
}

const char* pj_thread_get_name(pj_thread_t* thread) {
    return thread ? thread->name.c_str() : "";
}

pj_status_t pj_thread_join(pj_thread_t* thread) {
    PJ_ASSERT_RETURN(thread, PJ_EINVAL);
    if (thread->thread.joinable()) {
        // Joining from the thread itself would make std::thread::join throw, so it is refused.
        if (thread->thread.get_id() == std::this_thread::get_id()) return PJ_EINVALIDOP;
        thread->thread.join();
    }
    return PJ_SUCCESS;
}

pj_status_t pj_thread_destroy(pj_thread_t* thread) {
    if (!thread) return PJ_SUCCESS;
    pj_thread_join(thread);
    // Reached when destroy runs on the thread itself and the join was refused; detaching stops the
    // std::thread destructor from calling std::terminate.
    if (thread->thread.joinable()) thread->thread.detach();
    delete thread;
    return PJ_SUCCESS;
}

pj_status_t pj_thread_sleep(unsigned msec) {
    std::this_thread::sleep_for(std::chrono::milliseconds(msec));
    return PJ_SUCCESS;
}
