#pragma once
#include <QCoreApplication>
#include <functional>
#include <gtest/gtest.h>

namespace test_support {

// Runs the event loop (deferred deletions included) until the condition
// holds: for answers that travel over real sockets, worker threads or other
// processes, never to let time pass. False when the time-out ran out first.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 30000);

// The same for an assertion: a failure names what was waited for and how
// long, well before the test's own time limit ends the whole program.
//   ASSERT_TRUE(waitedFor("the program to quit", [&] { ... }));
::testing::AssertionResult waitedFor(const char* what, const std::function<bool()>& done, int timeoutMs = 30000);

}  // namespace test_support

using test_support::waitedFor;
using test_support::waitFor;
