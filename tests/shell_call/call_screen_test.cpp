/*
 * Tests the in-call screen end to end through CallPlace, which provides the windows, a manual
 * clock, a recording engine and an optional local business server. A direct call reaches the
 * engine exactly 500 ms after the screen opens, and hanging up earlier places nothing. Engine
 * states posted from another thread update the status line in posting order until state "6" closes
 * the screen. Call-back calls send a request to the business server and start and stop a ring
 * tone. A reply that comes after the screen has closed changes nothing, and the app becoming
 * active closes only call-back screens. Numbers that compose to nothing are refused, and refusal
 * reasons of any length are fitted into the status label. Screens are held in QPointers, so a
 * screen that closes too early fails an assertion instead of being used after deletion.
 */
#include "CallPlace.h"

#include "platform/core/NotificationCenter.h"
#include "platform/ui/AppLifecycle.h"
#include "shell/call/CallScreenOpener.h"
#include "shell/call/Common.h"
#include "tests/support/ScreenCalling.h"
#include "tests/support/DrawsAsTyped.h"

#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <optional>
#include <thread>

namespace {

// The screen observes engine states posted under this notification name, carried as strings.
const QString kNotification = QStringLiteral("CALLSTATENOTIFICATION");

// The states are posted from a separate thread, the way the engine's worker posts them, and are
// joined before returning. The screen handles them only once settle() runs the UI thread's events.
void postFromWorker(const QStringList& states) {
    std::thread worker([states] {
        for (const QString& s : states) platform::NotificationCenter::defaultCenter().post(kNotification, s);
    });
    worker.join();
}

// Guarded: a screen that closes when it should not turns into a failed
// assertion, not a use of a deleted screen.
QPointer<CallViewController> open(CallPlace& place, const QString& number, CallType type) {
    // Going through screenCalling() puts the call through the same gates and number check that the
    // real screens use.
    screenCalling().callWithNumber(number, QStringLiteral("李四"), type);
    return place.openScreen();
}

TEST(CallScreen, DirectCallGoesToTheEngineAfterHalfASecond) {
    CallPlace place;
    // Sets ShowNum to "NO" before the screen opens.
    platform::UserDefaults::standard().setString(keys::ShowNum, "NO");
    const auto screen = open(place, "13800138000", CallType::Direct);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->statusText(), "正在拨号，请稍候...");
    const auto* numberLine = screen->view()->findChild<QLabel*>("numberLine");
    const auto* nameLine = screen->view()->findChild<QLabel*>("nameLine");
    ASSERT_TRUE(numberLine && nameLine);
    EXPECT_EQ(numberLine->text(), "13800138000");
    EXPECT_EQ(nameLine->text(), "李四");
    // At 499 ms nothing has reached the engine; the 500th millisecond places the call.
    place.clock->advance(499);
    EXPECT_TRUE(place.calls().isEmpty());
    place.clock->advance(1);
    // The number line shows the number as typed, while the engine receives it with a leading 9.
    EXPECT_EQ(place.calls(), QStringList{"913800138000"});
    // Another five seconds pass without a second call, so the call is placed once only.
    place.clock->advance(5000);
    EXPECT_EQ(place.calls().size(), 1);
}

TEST(CallScreen, HangUpWithinHalfASecondPlacesNothingInEitherMode) {
    for (CallType type : {CallType::Direct, CallType::CallBack}) {
        SCOPED_TRACE(static_cast<int>(type));
        CallPlace place;
        // The business server runs so that a call-back would have somewhere to go; an empty
        // request list then proves that the delayed request was cancelled.
        place.startBusiness();
        const auto screen = open(place, "13800138000", type);
        ASSERT_TRUE(screen);
        place.clock->advance(300);
        ASSERT_TRUE(screen);
        // Hanging up at 300 ms, before the 500 ms delay runs out.
        screen->callBack();
        place.clock->advance(2000);
        settle();
        EXPECT_TRUE(place.calls().isEmpty());
        EXPECT_TRUE(place.business.requestsTo("/api/user2.0/call.php").empty());
        // A direct screen still hangs up every call on the engine, while a call-back screen has
        // nothing on the engine to hang up.
        EXPECT_EQ(place.hangUps, type == CallType::Direct ? QList{HangupScope::EveryCall} : QList<HangupScope>{});
        EXPECT_TRUE(CallViewController::openScreens().isEmpty());
        EXPECT_TRUE(platform::ui::Toast::shownTexts().isEmpty());
    }
}

TEST(CallScreen, StatesFromTheSipWorkerShowInOrderAndDisconnectCloses) {
    CallPlace place;
    // A leftover key is set so that the test can see the disconnect clear it.
    platform::UserDefaults::standard().setString(keys::QbKey, "QB-left-over");
    const auto screen = open(place, "13800138000", CallType::Direct);
    // Lets the 500 ms delay pass so that the call is placed before any state arrives.
    place.clock->advance(500);

    struct Step {
        QStringList posted;
        const char* status;
    } steps[] = {
        {{"1"}, "开始呼叫对方，请稍后..."},
        {{"2", "4", "x"}, "开始呼叫对方，请稍后..."},  // ignored states and garbage
        {{"3"}, "正在等待对方接听，请稍后..."},
        {{"3", "5"}, "00:00"},  // several at once arrive in their order
    };
    for (const auto& step : steps) {
        postFromWorker(step.posted);
        settle();
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->statusText(), step.status) << step.posted.join(",").toStdString();
    }
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->isClockRunning());
    // A disconnect from the far side closes the screen, shows "通话已断开", removes the QbKey and sends
    // no hang-up to the engine.
    postFromWorker({"6"});
    settle();
    EXPECT_FALSE(screen);
    EXPECT_EQ(platform::ui::Toast::shownTexts(), QStringList{"通话已断开"});
    EXPECT_FALSE(platform::UserDefaults::standard().contains(keys::QbKey));
    EXPECT_TRUE(place.hangUps.isEmpty());
}

TEST(CallScreen, OwnHangUpStopsObservingAndHangsUpEverything) {
    CallPlace place;
    const auto screen = open(place, "13800138000", CallType::Direct);
    place.clock->advance(500);
    postFromWorker({"5"});
    settle();
    ASSERT_TRUE(screen);
    // The screen hangs up first, so the "6" that follows finds no observer. That is why no toast
    // appears, while the own hang-up is recorded as EveryCall.
    screen->callBack();
    postFromWorker({"6"});
    settle();
    EXPECT_FALSE(screen);
    EXPECT_EQ(place.hangUps, QList{HangupScope::EveryCall});
    EXPECT_TRUE(platform::ui::Toast::shownTexts().isEmpty());  // no "通话已断开" for our own hang-up
}

TEST(CallScreen, CallBackOverLoopbackWithRingTone) {
    struct Case {
        const char* number;
        const char* status;
        bool qbKey;
        bool ringsOn;
        // When set, this reply replaces the server's answer for the next call request.
        std::optional<localservice::Reply> scripted = std::nullopt;
    } cases[] = {
        {"13900001111", "正在拨号，请稍候...", true, true},
        {"4008001234", "回拨已受理，请注意接听来电", false, true},
        {"0001112222", "呼叫失败", false, false},              // refused: the ring stops, the reason shows
        {"9991112222", "网络不通或者连接超时", false, false},  // connection dropped
        {"13900002222", "网络不通或者连接超时", false, false, localservice::Reply::text("0|oops", 500)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        CallPlace place;
        place.startBusiness();
        if (c.scripted) place.business.scriptNext("/api/user2.0/call.php", *c.scripted);
        const auto screen = open(place, c.number, CallType::CallBack);
        ASSERT_TRUE(screen);
        // The ring starts as soon as a call-back screen opens, before the request is sent.
        EXPECT_EQ(TonePlayer::events(), QStringList{"play ring.wav"});
        place.clock->advance(500);
        ASSERT_TRUE(waitFor([&] { return !place.business.requestsTo("/api/user2.0/call.php").empty(); }));
        const auto request = place.business.requestsTo("/api/user2.0/call.php").front();
        EXPECT_EQ(request.fieldOr("called"), c.number);
        EXPECT_EQ(request.fieldOr("call2"), "1");
        EXPECT_EQ(request.fieldOr("account"), "8001");
        if (c.qbKey) {
            ASSERT_TRUE(waitFor([] { return platform::UserDefaults::standard().contains(keys::QbKey); }));
            EXPECT_TRUE(platform::UserDefaults::standard().string(keys::QbKey)->startsWith("QB"));
        } else {
            // Each wait also ends when the screen closes, so an early close fails at the next
            // ASSERT instead of running out the timeout.
            ASSERT_TRUE(waitFor([&] { return !screen || screen->statusText() == c.status || !c.ringsOn; }));
            if (!c.ringsOn) {
                ASSERT_TRUE(waitFor([&] { return !screen || screen->statusText() == c.status; }));
            }
        }
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->statusText(), c.status);
        settle();
        // One recorded event means the ring is still playing; a second one is its stop after a
        // refusal or failure.
        EXPECT_EQ(TonePlayer::events().size(), c.ringsOn ? 1 : 2);
        ASSERT_TRUE(screen);
        screen->callBack();
        settle();
        // Hanging up always leaves the ring stopped and the key removed, whatever the reply was.
        EXPECT_EQ(TonePlayer::events().last(), "stop ring.wav");
        EXPECT_FALSE(platform::UserDefaults::standard().contains(keys::QbKey));
    }
}

TEST(CallScreen, ReplyAfterTheScreenClosedReachesNothing) {
    CallPlace place;
    place.startBusiness();
    localservice::Reply late = localservice::Reply::text("1|QB-late");
    // The server records the request at once but answers one second later, after the screen has
    // been closed.
    late.delay = std::chrono::milliseconds(1000);
    // Every call request gets the late reply, so a retry would also be seen and counted.
    place.business.scriptAlways("/api/user2.0/call.php", late);
    const auto screen = open(place, "13900001111", CallType::CallBack);
    place.clock->advance(500);
    // Recorded on arrival; the answer follows a second later.
    ASSERT_TRUE(waitFor([&] { return !place.business.requestsTo("/api/user2.0/call.php").empty(); }));
    ASSERT_TRUE(screen);
    screen->callBack();
    settle();
    // The predicate never holds, so this simply waits 1500 ms, past the reply's one-second delay.
    waitFor([] { return false; }, 1500);  // the late answer has every chance to arrive
    EXPECT_FALSE(platform::UserDefaults::standard().contains(keys::QbKey));
    // Only the first request was ever sent; closing the screen did not resend it.
    EXPECT_EQ(place.business.requestsTo("/api/user2.0/call.php").size(), 1u);
}

TEST(CallScreen, BecomingActiveClosesACallBackButNotADirectCall) {
    CallPlace place;
    const auto direct = open(place, "13800138000", CallType::Direct);
    ASSERT_TRUE(direct);
    platform::ui::AppLifecycle::instance().simulateBecomeActive();
    settle();
    // A direct call survives becoming active; it is hung up here so that the call-back case starts
    // without it.
    ASSERT_TRUE(direct);
    direct->callBack();
    settle();

    // A key is present before the call-back screen opens, so that its removal on closing is
    // visible.
    platform::UserDefaults::standard().setString(keys::QbKey, "QB1");
    const auto callBack = open(place, "13800138000", CallType::CallBack);
    ASSERT_TRUE(callBack);
    platform::ui::AppLifecycle::instance().simulateBecomeActive();
    settle();
    EXPECT_FALSE(callBack);
    EXPECT_FALSE(platform::UserDefaults::standard().contains(keys::QbKey));
}

TEST(CallScreen, InvalidComposedNumberIsNeverHandedOn) {
    CallPlace place;
    // Opened directly (not through Common) with a number that composes to nothing.
    CallScreenOpener(place.sessionParts())("12", "x", CallType::Direct);
    auto* screen = place.openScreen();
    ASSERT_NE(screen, nullptr);
    // Once the 500 ms delay has passed, the screen shows the invalid-number toast instead of
    // handing the composed number to the engine.
    place.clock->advance(500);
    EXPECT_TRUE(place.calls().isEmpty());
    EXPECT_EQ(platform::ui::Toast::shownTexts(), QStringList{"号码无效,请重新输入"});
}

TEST(CallScreen, ARefusalReasonOfAnyLengthShowsWholeOrEndsInAnEllipsis) {
    // A short reason, a long sentence and a long address with no break points, each of which must
    // fit the status line.
    const char* reasons[] = {
        "余额不足",
        "您的账户余额不足或已经过期，回拨服务暂时无法为您接通，请充值后再试，或拨打客服电话4008001234咨询详情",
        "refused:http://pay.example.com/recharge/index.php?account=8001&reason=balance-expired-please-recharge",
    };
    // Screenshots of each refused screen are saved to a fixed temporary folder and numbered from 1
    // per case.
    const QString folder = QDir::temp().filePath("h9-calling-screens");
    QDir().mkpath(folder);
    int n = 0;
    for (const char* reason : reasons) {
        SCOPED_TRACE(reason);
        CallPlace place;
        place.startBusiness();
        place.business.scriptNext("/api/user2.0/call.php", localservice::Reply::text(std::string("0|") + reason));
        const auto screen = open(place, "13900001111", CallType::CallBack);
        ASSERT_TRUE(screen);
        place.clock->advance(500);
        // The refusal reason arrives asynchronously from the scripted reply; the wait also ends if
        // the screen closes.
        ASSERT_TRUE(waitFor([&] { return !screen || screen->statusText() == QString::fromUtf8(reason); }));
        ASSERT_TRUE(screen);
        settle();
        ASSERT_TRUE(screen);
        // Every line drawn fits the status line's width, the lines fit its
        // height, and together they are the reason or its beginning and "…".
        QLabel* status = screen->statusLabel();
        const QFontMetrics metrics(status->font());
        const QStringList lines = status->text().split('\n');
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line.trimmed()), status->contentsRect().width()) << line.toStdString();
        // The last line needs no leading below it, so the height allowed is the label's height
        // plus one leading.
        EXPECT_LE(lines.size() * metrics.lineSpacing(), status->contentsRect().height() + metrics.leading());
        EXPECT_TRUE(isTypedOrItsBeginning(lines.join(QString()), QString::fromUtf8(reason)))
            << status->text().toStdString();
        // The check fails if the screenshot cannot be written.
        EXPECT_TRUE(place.window.grab().toImage().save(
            QDir(folder).filePath(QStringLiteral("4-in-call-refused-%1.png").arg(++n))));
        ASSERT_TRUE(screen);
        screen->callBack();
        settle();
    }
}

}  // namespace
