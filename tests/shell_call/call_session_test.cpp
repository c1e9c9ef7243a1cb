// The call session on its own, no window: a context of the test's own (its
// settings store, clock and logs), a scheduler the test drives, its own
// recording engine and the business server of the local service.
#include "localservice/business/BusinessRoutes.h"
#include "localservice/http/HttpServer.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/DelayScheduler.h"
#include "services/state/DefaultsKeys.h"
#include "shell/call/CallSession.h"
#include "platform/sound/TonePlayer.h"
#include "shell/engineport/CallStateNotification.h"
#include "tests/support/TestServiceContext.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Holds every part a CallSession takes: its own settings context, a manual scheduler, a
// notification centre, an engine whose calls are recorded and a business server. It also records
// each status, notice and finish the session emits.
class SessionPlace {
public:
    SessionPlace() {
        // Keeps ring tones silent while the tests run.
        TonePlayer::setAudioOutputEnabled(false);
        // The login user and number become the "mobile" and "account" fields of a call-back
        // request.
        services.settings().setString(keys::LoginUserKey, "13800138000");
        services.settings().setString(keys::LoginUserNumber, "8001");
        // The engine's callbacks record each number dialled and each hang-up scope, so tests can
        // check what reached the engine.
        engine.makeCall = [this](const char* number) { made << QString::fromUtf8(number); };
        engine.hangupCall = [this](HangupScope scope) { hangUps << scope; };
    }
    ~SessionPlace() { business.stop(); }

    // The business server on a port of its own, the context pointed at it.
    ::testing::AssertionResult startBusiness() {
        std::string error;
        // A non-empty error string from loading the deployment fails the assertion with its text.
        const auto deployment = localservice::Deployment::load(PHONE_BUNDLE_DIR, &error);
        if (!error.empty()) return ::testing::AssertionFailure() << error;
        localservice::installBusinessRoutes(business, deployment);
        // Port 0 lets the system pick a free loopback port; baseUrl() carries the port that was
        // chosen.
        if (!business.start("127.0.0.1", 0)) return ::testing::AssertionFailure() << "no loopback port";
        // RequsetIp is where the session sends its call-back requests, so pointing it at the
        // server's /api/user2.0 routes them here.
        services.settings().setString(keys::RequsetIp, QString::fromStdString(business.baseUrl()) + "/api/user2.0");
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<CallSession> open(const QString& number, CallType type) {
        auto session = std::make_unique<CallSession>(
            number, type,
            CallSession::Parts{engine, services, scheduler, notifications, platform::ui::AppLifecycle::instance()});
        // Only the finish notice is kept; the boolean passed with finished is ignored.
        QObject::connect(session.get(), &CallSession::statusChanged, [this](const QString& text) { shown << text; });
        QObject::connect(session.get(), &CallSession::noticed, [this](const QString& text) { notices << text; });
        QObject::connect(session.get(), &CallSession::finished,
                         [this](bool, const QString& notice) { finishedWith << notice; });
        // start() only schedules the call; nothing is dialled or requested until kCallDelayMs has
        // passed on the scheduler.
        session->start();
        return session;
    }

    // The engine's states as it posts them; the session takes them on the UI thread.
    void post(CallState state) {
        // Posts the state as its numeric value in text form. The events are then processed so that
        // the session's handling on the UI thread has run before the caller checks.
        notifications.post(QString::fromLatin1(kCallStateNotification), QString::number(int(state)));
        QCoreApplication::processEvents();
    }

    TestServiceContext services;
    // Time moves only when a test calls advance(), so delays can be checked to the millisecond.
    platform::ui::ManualDelayScheduler scheduler;
    platform::NotificationCenter notifications;
    CallEngine engine;
    localservice::HttpServer business{"business"};
    QStringList made;
    QList<HangupScope> hangUps;
    QStringList shown;
    QStringList notices;
    QStringList finishedWith;
};

}  // namespace

TEST(CallSessionTest, DirectCallReachesTheEngineAfterHalfASecondAndShowsItsStates) {
    SessionPlace place;
    auto session = place.open("13800138000", CallType::Direct);
    EXPECT_EQ(session->status(), QStringLiteral("正在拨号，请稍候..."));
    // One millisecond short of kCallDelayMs nothing is dialled; the last millisecond hands the
    // number to the engine unchanged.
    place.scheduler.advance(CallSession::kCallDelayMs - 1);
    EXPECT_TRUE(place.made.isEmpty());
    place.scheduler.advance(1);
    EXPECT_EQ(place.made, QStringList{"13800138000"});

    const std::pair<CallState, const char*> steps[] = {
        {CallState::Calling, "开始呼叫对方，请稍后..."},
        {CallState::Early, "正在等待对方接听，请稍后..."},
        {CallState::Confirmed, "00:00"},
    };
    for (const auto& [state, status] : steps) {
        place.post(state);
        EXPECT_EQ(session->status(), QString::fromUtf8(status)) << int(state);
    }
    EXPECT_TRUE(session->isClockRunning());
    place.post(CallState::Disconnected);
    // A far-side disconnect finishes with the "通话已断开" notice, stops the clock and sends no
    // hang-up.
    EXPECT_EQ(place.finishedWith, QStringList{"通话已断开"});
    EXPECT_FALSE(session->isClockRunning());
    EXPECT_TRUE(place.hangUps.isEmpty());
}

TEST(CallSessionTest, CallBackAsksTheServerWithTheContextsSubscriberAndKeepsTheKeyForTheCall) {
    SessionPlace place;
    ASSERT_TRUE(place.startBusiness());
    auto session = place.open("13900001111", CallType::CallBack);
    place.scheduler.advance(CallSession::kCallDelayMs);
    // The reply arrives over HTTP, so the test waits for the key it stores; the key appearing
    // means the reply was read.
    ASSERT_TRUE(waitedFor("the call-back key", [&] { return place.services.settings().contains(keys::QbKey); }));
    const auto requests = place.business.requestsTo("/api/user2.0/call.php");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests.front().fieldOr("mobile"), "13800138000");
    EXPECT_EQ(requests.front().fieldOr("account"), "8001");
    EXPECT_EQ(requests.front().fieldOr("called"), "13900001111");
    EXPECT_EQ(requests.front().fieldOr("apn"), "WIFI");
    EXPECT_TRUE(place.services.settings().string(keys::QbKey)->startsWith("QB"));
    EXPECT_EQ(session->status(), QStringLiteral("正在拨号，请稍候..."));
    // A call-back never hands the number to the engine, and the status stays on the dialling text.
    EXPECT_TRUE(place.made.isEmpty());
    // The answer's timing line went to the context's diagnostic log.
    const QStringList lines = place.services.diagnosticLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains("|call|")) << lines.first().toStdString();

    // An own hang-up finishes with an empty notice and clears the call's key.
    session->hangUp();
    EXPECT_EQ(place.finishedWith, QStringList{""});
    EXPECT_FALSE(place.services.settings().contains(keys::QbKey));
}

TEST(CallSessionTest, ANumberThatComposedToNothingIsNeverHandedOn) {
    for (CallType type : {CallType::Direct, CallType::CallBack}) {
        SessionPlace place;
        ASSERT_TRUE(place.startBusiness());
        // An empty number stands for one that composed to nothing; both call types must refuse it
        // once the delay has passed.
        auto session = place.open(QString(), type);
        place.scheduler.advance(CallSession::kCallDelayMs);
        // Events are processed so that a notice queued at the delay has arrived before it is
        // checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(place.notices, QStringList{"号码无效,请重新输入"})
            << (type == CallType::Direct ? "direct" : "call-back");
        EXPECT_TRUE(place.made.isEmpty());
        EXPECT_TRUE(place.business.requestsTo("/api/user2.0/call.php").empty());
        // Ends the session before the place, and with it the session's parts, goes out of scope.
        session->end();
    }
}
