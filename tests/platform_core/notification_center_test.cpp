/*
 * Tests a registry that maps notification names to observers. addObserver returns a token. post
 * calls every observer of that name at once on the posting thread, in the order they were added,
 * and passes an optional QString object. removeObserver takes the token back. The cases cover an
 * observer that removes itself or another while it runs, observers added and removed while another
 * thread posts, and a handler that is removed mid-run but keeps what it captured.
 */
#include "platform/core/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using platform::NotificationCenter;

TEST(NotificationCenter, CallsObserversOfTheNameInOrderWithTheObject) {
    NotificationCenter center;
    std::vector<std::string> calls;
    // Builds one recording closure per name. `who` is captured by value because the outer lambda's
    // parameter is gone once it returns, while `calls` is shared by reference.
    auto record = [&](const std::string& who) {
        return [&calls, who](const std::optional<QString>& object) {
            calls.push_back(who + ":" + (object ? object->toStdString() : "none"));
        };
    };
    center.addObserver("CALLSTATENOTIFICATION", record("first"));
    center.addObserver("RELOADCONTACTS", record("other"));
    const auto second = center.addObserver("CALLSTATENOTIFICATION", record("second"));

    // Trace: this post gives "first:5" then "second:5". "RELOADCONTACTS" never fires. "showtabBar"
    // has no observers and records nothing. After `second` is removed, the object-less post gives
    // only "first:none".
    center.post("CALLSTATENOTIFICATION", QString("5"));
    center.post("showtabBar");
    center.removeObserver(second);
    center.post("CALLSTATENOTIFICATION");
    EXPECT_EQ(calls, (std::vector<std::string>{"first:5", "second:5", "first:none"}));
}

TEST(NotificationCenter, AnObserverMayRemoveItselfOrALaterOneWhileCalled) {
    NotificationCenter center;
    int selfCalls = 0, laterCalls = 0;
    // Both tokens start at 0 and are captured by reference, so the first handler reads `later`'s
    // real token once it has been assigned.
    NotificationCenter::Token self = 0, later = 0;
    self = center.addObserver("n", [&](const auto&) {
        ++selfCalls;
        center.removeObserver(self);
        center.removeObserver(later);
    });
    later = center.addObserver("n", [&](const auto&) { ++laterCalls; });
    // `self` was added first, so it runs first and removes both itself and `later` before `later`
    // is reached. The second post then finds no observers, which leaves the counts at 1 and 0.
    center.post("n");
    center.post("n");
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(laterCalls, 0);
}

TEST(NotificationCenter, PostingRunsSynchronouslyOnThePostingThread) {
    NotificationCenter center;
    std::thread::id seen;
    center.addObserver("CALLSTATENOTIFICATION", [&](const auto&) { seen = std::this_thread::get_id(); });
    std::thread::id poster;
    std::thread worker([&] {
        poster = std::this_thread::get_id();
        center.post("CALLSTATENOTIFICATION", QString("1"));
        // Synchronous: the observer has run before post() returns.
        EXPECT_EQ(seen, poster);
    });
    worker.join();
    EXPECT_EQ(seen, poster);
}

TEST(NotificationCenter, ObserversComeAndGoWhileOtherThreadsPost) {
    NotificationCenter center;
    std::atomic<int> calls{0};
    std::atomic<bool> done{false};
    std::thread poster([&] {
        while (!done) center.post("n", QString("x"));
    });
    // Each add and remove races with the poster's loop. Neither side may deadlock, and the
    // registry must stay usable for the observer added afterwards.
    for (int i = 0; i < 500; ++i) {
        const auto token = center.addObserver("n", [&](const auto&) { ++calls; });
        center.removeObserver(token);
    }
    const auto kept = center.addObserver("n", [&](const auto&) { ++calls; });
    const int before = calls.load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (calls.load() == before && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    // Set only after the wait, so the poster keeps posting until the kept observer has been heard
    // or the 30 s bound runs out.
    done = true;
    poster.join();
    center.removeObserver(kept);
    EXPECT_GT(calls.load(), before) << "waited 30 s for the observer added last to hear a post";
}

TEST(NotificationCenter, AHandlerRemovedWhileRunningElsewhereKeepsWhatItHolds) {
    NotificationCenter center;
    std::promise<void> entered, release;
    auto held = std::make_shared<std::string>("state");
    std::string seen;
    // `held` is copied into the handler, so the handler owns a second reference. That copy must
    // outlive both removeObserver and the test's own reset while the handler is blocked.
    const auto token = center.addObserver("CALLSTATENOTIFICATION", [&, held](const auto&) {
        entered.set_value();
        release.get_future().wait();
        seen = *held;  // the remover dropped its reference meanwhile
    });
    std::thread poster([&] { center.post("CALLSTATENOTIFICATION", QString("6")); });
    // The removal below only tests mid-run behaviour if the handler has already entered, so the
    // test waits for that first, within a bound.
    if (entered.get_future().wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        // The handler never ran: nothing will release the poster, so it is left.
        poster.detach();
        FAIL() << "waited 30 s for the handler to run on the posting thread";
    }
    // The order matters: remove, then drop the test's reference, then release the handler. The
    // handler then reads `*held` after every outside owner has let go.
    center.removeObserver(token);
    held.reset();
    release.set_value();
    poster.join();
    EXPECT_EQ(seen, "state");
    // Gone for later posts.
    seen.clear();
    // After removal this post calls nothing, so `seen` stays empty.
    center.post("CALLSTATENOTIFICATION", QString("6"));
    EXPECT_EQ(seen, "");
}
