#include "platform/ui/DelayScheduler.h"
#include "shell/call/CallDurationClock.h"

#include <gtest/gtest.h>

namespace {

TEST(CallDurationClock, Formats) {
    platform::ui::ManualDelayScheduler clock;
    QString shown = QStringLiteral("00:00");  // the screen's text at the answer
    CallDurationClock duration(clock, [&](const QString& text) { shown = text; });
    duration.start();
    struct Tick {
        int seconds;  // total since the answer
        const char* text;
    } ticks[] = {
        {0, "00:00"},
        {59, "00:59"},
        {60, "01:00"},
        {3599, "59:59"},
        {3600, "01:00:00"},
        {3661, "01:01:01"},
        {7199, "01:59:59"},
        {7200, "02:00:00"},
        {36000, "10:00:00"},
        {86399, "23:59:59"},
        // The hours count a day round: the 24th hour starts again at 0, shown
        // as minutes and seconds alone.
        {86400, "00:00"},
        {86401, "00:01"},
        {90000, "01:00:00"},
        {359999, "03:59:59"},  // 99:59:59 of call
    };
    int at = 0;
    for (const auto& t : ticks) {
        clock.advance((t.seconds - at) * 1000);
        at = t.seconds;
        EXPECT_EQ(shown, t.text) << t.seconds;
    }
    // A second start starts no second clock.
    duration.start();
    clock.advance(1000);
    EXPECT_EQ(shown, "04:00:00");
}

}  // namespace
