/*
 * Supplies the current time from the system clock, or from a source installed by a test. A mutex
 * guards that shared source, and now() is derived from nowMs().
 */
#include "services/state/Clock.h"

#include <mutex>

namespace services {
namespace {

std::mutex& sourceMutex() {
    static std::mutex m;
    return m;
}
std::function<qint64()>& source() {
    static std::function<qint64()> s;
    return s;
}

}  // namespace

qint64 Clock::nowMs() {
    std::lock_guard lock(sourceMutex());
    // The source is called while the lock is held, so it must not call back into Clock, or the
    // mutex would deadlock.
    return source() ? source()() : QDateTime::currentMSecsSinceEpoch();
}

QDateTime Clock::now() {
    return QDateTime::fromMSecsSinceEpoch(nowMs());
}

void Clock::setSourceForTesting(std::function<qint64()> s) {
    std::lock_guard lock(sourceMutex());
    source() = std::move(s);
}

}  // namespace services
