#pragma once
#include <QCoreApplication>
#include <functional>

namespace test_support {

// Runs the event loop (deferred deletions included) until the condition
// holds: for answers that travel over real sockets, worker threads or other
// processes, never to let time pass. False when the time-out ran out first.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 30000);

}  // namespace test_support

using test_support::waitFor;
