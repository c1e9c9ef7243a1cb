/*
 * Drives the timer heap against the manual clock. Entries are scheduled with relative delays and
 * fire only when pj_timer_heap_poll finds them due. They may be cancelled, or rescheduled from
 * inside their own callback. Setup turns manual time on before it creates the heap, and teardown
 * destroys the heap before turning manual time off, so every delay is measured on a clock that
 * moves only on pj_clock_advance. Callbacks report through global variables.
 */
#include "engine/base/pj_errno.h"
#include "engine/base/pj_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class TimerHeapTest : public ::testing::Test {
protected:
    void SetUp() override {
        pj_clock_set_manual(true);
        ASSERT_EQ(pj_timer_heap_create(&heap), PJ_SUCCESS);
    }
    void TearDown() override {
        pj_timer_heap_destroy(heap);
        pj_clock_set_manual(false);
    }
    pj_timer_heap_t* heap = nullptr;
};

// Holds the ids of fired entries in firing order. The test that reads it clears it first.
std::vector<int> g_fired;

void record(pj_timer_heap_t*, pj_timer_entry* e) {
    g_fired.push_back(e->id);
}

TEST_F(TimerHeapTest, FiresInDueOrderOnlyWhenTheClockReachesThem) {
    g_fired.clear();
    pj_timer_entry a, b, c;
    pj_timer_entry_init(&a, 1, nullptr, &record);
    pj_timer_entry_init(&b, 2, nullptr, &record);
    pj_timer_entry_init(&c, 3, nullptr, &record);
    // The delays are 300 ms, 100 ms and 1500 ms; the last is written as 1 s plus 500 ms.
    pj_time_val d300{0, 300}, d100{0, 100}, d1500{1, 500};
    ASSERT_EQ(pj_timer_heap_schedule(heap, &a, &d300), PJ_SUCCESS);
    ASSERT_EQ(pj_timer_heap_schedule(heap, &b, &d100), PJ_SUCCESS);
    ASSERT_EQ(pj_timer_heap_schedule(heap, &c, &d1500), PJ_SUCCESS);
    // An entry already in the heap cannot be scheduled again until it fires or is cancelled.
    EXPECT_EQ(pj_timer_heap_schedule(heap, &c, &d100), PJ_EINVALIDOP);

    pj_time_val next;
    // Nothing is due yet, and next receives the time until the earliest entry, b at 100 ms.
    EXPECT_EQ(pj_timer_heap_poll(heap, &next), 0u);
    EXPECT_EQ(PJ_TIME_VAL_MSEC(next), 100);

    pj_clock_advance(99);
    EXPECT_EQ(pj_timer_heap_poll(heap, nullptr), 0u);
    // The clock now stands at 300 ms, so b (100) and a (300) both fire, earliest first. next
    // becomes 1500 - 300 = 1200 ms until c.
    pj_clock_advance(201);
    EXPECT_EQ(pj_timer_heap_poll(heap, &next), 2u);
    EXPECT_EQ(g_fired, (std::vector<int>{2, 1}));
    EXPECT_EQ(PJ_TIME_VAL_MSEC(next), 1200);
    EXPECT_FALSE(pj_timer_entry_running(&a));
    EXPECT_TRUE(pj_timer_entry_running(&c));

    // Cancel returns the number of entries it removed, so a second cancel of c gives 0, and c
    // never fires even after another 5 s.
    EXPECT_EQ(pj_timer_heap_cancel(heap, &c), 1);
    EXPECT_EQ(pj_timer_heap_cancel(heap, &c), 0);
    pj_clock_advance(5000);
    EXPECT_EQ(pj_timer_heap_poll(heap, nullptr), 0u);
    EXPECT_EQ(pj_timer_heap_count(heap), 0u);
}

struct Repeater {
    pj_timer_entry entry;
    int remaining;
};

// Schedules the entry again 20 ms later until remaining reaches zero. This works inside the
// callback because a fired entry is no longer running, as the first test checks.
void repeat(pj_timer_heap_t* heap, pj_timer_entry* e) {
    auto* r = static_cast<Repeater*>(e->user_data);
    if (--r->remaining > 0) {
        pj_time_val again{0, 20};
        pj_timer_heap_schedule(heap, e, &again);
    }
}

TEST_F(TimerHeapTest, CallbackMayRescheduleItsOwnEntry) {
    // remaining 3 gives three firings. After the first two, the callback schedules again; after
    // the third it does not, so the heap ends empty.
    Repeater r{};
    r.remaining = 3;
    pj_timer_entry_init(&r.entry, 0, &r, &repeat);
    pj_time_val d{0, 20};
    ASSERT_EQ(pj_timer_heap_schedule(heap, &r.entry, &d), PJ_SUCCESS);
    for (int i = 0; i < 3; ++i) {
        pj_clock_advance(20);
        EXPECT_EQ(pj_timer_heap_poll(heap, nullptr), 1u);
    }
    EXPECT_EQ(r.remaining, 0);
    EXPECT_EQ(pj_timer_heap_count(heap), 0u);
}

// Increments the id on each firing and schedules the entry again with zero delay, so it is due
// again at once.
void reschedule_now(pj_timer_heap_t* heap, pj_timer_entry* e) {
    ++e->id;
    pj_time_val zero{0, 0};
    pj_timer_heap_schedule(heap, e, &zero);
}

TEST_F(TimerHeapTest, EntryRescheduledAtOnceFiresOncePerPoll) {
    pj_timer_entry e;
    pj_timer_entry_init(&e, 0, nullptr, &reschedule_now);
    pj_time_val zero{0, 0};
    ASSERT_EQ(pj_timer_heap_schedule(heap, &e, &zero), PJ_SUCCESS);
    // Each poll fires the entry once even though it is immediately due again, so two polls leave
    // the id at 2.
    EXPECT_EQ(pj_timer_heap_poll(heap, nullptr), 1u);
    EXPECT_EQ(pj_timer_heap_poll(heap, nullptr), 1u);
    EXPECT_EQ(e.id, 2);
    // The entry is still scheduled, so it is removed before it goes out of scope.
    pj_timer_heap_cancel(heap, &e);
}

TEST_F(TimerHeapTest, CancelIfActiveSetsTheIdEitherWay) {
    pj_timer_entry e;
    pj_timer_entry_init(&e, 0, nullptr, &record);
    pj_time_val d{0, 10};
    // Scheduling with an id also stores that id in the entry.
    ASSERT_EQ(pj_timer_heap_schedule_w_id(heap, &e, &d, 5), PJ_SUCCESS);
    EXPECT_EQ(e.id, 5);
    // The given id is written whether or not the entry was active. The return value says whether a
    // cancel happened: 1 the first time, 0 the second.
    EXPECT_EQ(pj_timer_heap_cancel_if_active(heap, &e, -1), 1);
    EXPECT_EQ(e.id, -1);
    EXPECT_EQ(pj_timer_heap_cancel_if_active(heap, &e, -2), 0);
    EXPECT_EQ(e.id, -2);
}

std::atomic<int> g_concurrent_fired{0};

void count_fire(pj_timer_heap_t*, pj_timer_entry*) {
    ++g_concurrent_fired;
}

// Four threads schedule 200 entries each at the same time, and all 800 must be in the heap after
// the joins. With delays of 0 to 49 ms, every entry is due after a 100 ms advance, so one poll
// fires them all.
TEST_F(TimerHeapTest, SchedulingFromManyThreadsLosesNothing) {
    g_concurrent_fired = 0;
    constexpr int kThreads = 4, kPerThread = 200;
    // The vector is sized once and never resized, so the entries handed to the heap keep their
    // addresses.
    std::vector<pj_timer_entry> entries(kThreads * kPerThread);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                auto& e = entries[static_cast<size_t>(t * kPerThread + i)];
                pj_timer_entry_init(&e, i, nullptr, &count_fire);
                pj_time_val d{0, i % 50};
                pj_timer_heap_schedule(heap, &e, &d);
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(pj_timer_heap_count(heap), static_cast<pj_size_t>(kThreads * kPerThread));
    pj_clock_advance(100);
    EXPECT_EQ(pj_timer_heap_poll(heap, nullptr), static_cast<unsigned>(kThreads * kPerThread));
    EXPECT_EQ(g_concurrent_fired.load(), kThreads * kPerThread);
}

}  // namespace
