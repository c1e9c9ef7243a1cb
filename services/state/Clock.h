#pragma once
#include <QDateTime>
#include <functional>

namespace services {

// Wall-clock time for stamps and dates; tests drive it instead of sleeping.
class Clock {
public:
    static qint64 nowMs();
    static QDateTime now();  // local time
    // A source of milliseconds since 1970; an empty function restores the system clock.
    static void setSourceForTesting(std::function<qint64()> source);
};

}  // namespace services
