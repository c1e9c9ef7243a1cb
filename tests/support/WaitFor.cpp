/*
 * Polls a condition while pumping the Qt event loop, with an assertion wrapper that reports what
 * timed out.
 */
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>

namespace test_support {

bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        // The condition is checked before the deadline, so one that already holds succeeds even
        // with a zero time-out.
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents alone leaves deleteLater objects alive, so they are flushed on each pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

::testing::AssertionResult waitedFor(const char* what, const std::function<bool()>& done, int timeoutMs) {
    if (waitFor(done, timeoutMs)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "waited " << timeoutMs << " ms for " << what << " in vain";
}

}  // namespace test_support
