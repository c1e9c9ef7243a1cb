/*
 * Tests DirectDialAccount, which posts the logged-in phone to the place's direct-dial server and
 * stores the outcome in the "DirectDial" setting. On a usable reply it also drives the recording
 * engine and hands the SIP user to a callback. fetch builds a fresh HTTP client and account for
 * each exchange but shares the place's engine, first start and restart flag, so the tests can
 * watch how the engine starts across several fetches. LogCapture gathers Qt messages to show that
 * the SIP password never reaches the log. The last test checks DirectDialReply::parse without a
 * server.
 */
#include "localservice/http/Md5.h"
#include "localservice/sipapi/FlatJson.h"
#include "shell/tabs/DirectDialAccount.h"
#include "shell/tabs/DirectDialReply.h"

#include <QMutex>

#include "TabsPlace.h"

namespace {

const std::string kPath = "/sipapi/sipapi.php";

// Runs one exchange of an account built as the program builds it, with the
// place's engine and first start; the SIP user it handed on, if any.
QString fetch(TabsPlace& place) {
    // When no user is handed on, the callback never runs and the empty sipphone is returned. A
    // request that stays unanswered is a non-fatal EXPECT, not an abort.
    platform::HttpClient http;
    DirectDialAccount account(http, place.services, place.engine.table(), place.firstStart,
                              [&place] { return place.restartRequested; });
    QString sipphone;
    account.fetch([&](const QString& user) { sipphone = user; });
    EXPECT_TRUE(TabsPlace::settle(http));
    return sipphone;
}

// Every line the program logs while it lives.
class LogCapture {
public:
    // Installs handle for the whole process and restores the previous handler on destruction. The
    // previous handler is not chained, so captured messages go only into the list.
    LogCapture() { previous_ = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    static QString text() {
        QMutexLocker lock(&mutex());
        return lines().join('\n');
    }

private:
    // Messages can arrive from any thread, so appends and reads share one mutex. The list is a
    // function-local static that no capture clears.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        QMutexLocker lock(&mutex());
        lines() << message;
    }
    static QMutex& mutex() {
        static QMutex m;
        return m;
    }
    static QStringList& lines() {
        static QStringList l;
        return l;
    }
    QtMessageHandler previous_;
};

}  // namespace

TEST(DirectDialTest, ReplyTableDecidesDirectDialAndTheEngine) {
    struct Case {
        const char* what;
        std::string body;  // empty: the server's own answer for the demo user
        const char* directDial;
        std::vector<std::string> calls;
        const char* sipphone;
    };
    // The engine sequence the demo server's own account produces: the SIP server at the process's
    // loopback address on port 5060 (as installed by TabsPlace), user and password, one observer,
    // then start.
    const std::vector<std::string> started = {"server " + processLoopbackAddress() + ":5060",
                                              "account 13800138000 sip8001", "callback new", "start"};
    // Traced outcomes: code "0" written as text still counts as 0. A missing port becomes 0. Code
    // 1 with a full account gives "0" and no engine calls. With no password, DirectDial is "0" and
    // the engine stays idle, yet "u1" is still handed on.
    const Case cases[] = {
        {"demo account from the server", "", "1", started, "13800138000"},
        {"code as text",
         R"({"code":"0","sipphone":"u1","sippwd":"p1","ip":"h1","port":"7000"})",
         "1",
         {"server h1:7000", "account u1 p1", "callback new", "start"},
         "u1"},
        {"no port",
         R"({"code":0,"sipphone":"u1","sippwd":"p1","ip":"h1"})",
         "1",
         {"server h1:0", "account u1 p1", "callback new", "start"},
         "u1"},
        {"code 1 with an account",
         R"({"code":1,"msg":"no","sipphone":"u1","sippwd":"p1","ip":"h1","port":1})",
         "0",
         {},
         ""},
        {"empty user", R"({"code":0,"sipphone":"","sippwd":"p1","ip":"h1","port":1})", "0", {}, ""},
        {"no password", R"({"code":0,"sipphone":"u1","ip":"h1","port":1})", "0", {}, "u1"},
        {"not JSON", "<html>oops</html>", "0", {}, ""},
        {"a JSON list", "[0]", "0", {}, ""},
    };
    for (const Case& c : cases) {
        TabsPlace place;
        // "unset" ensures that each case reads a value written by its own exchange.
        place.settings().setString("DirectDial", "unset");
        // An empty body scripts nothing, so the demo server answers for itself.
        if (!c.body.empty()) place.sipapi.scriptNext(kPath, localservice::Reply::json(c.body));
        const QString sipphone = fetch(place);
        EXPECT_EQ(place.settings().string("DirectDial"), QString(c.directDial)) << c.what;
        EXPECT_EQ(place.engine.calls, c.calls) << c.what;
        EXPECT_EQ(sipphone, QString(c.sipphone)) << c.what;
    }
}

TEST(DirectDialTest, RequestIsSignedJsonWithThePhoneAndAgent) {
    TabsPlace place;
    fetch(place);
    const auto request = place.sipapi.lastRequestTo(kPath);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    // The body must be a flat JSON object with exactly three members. md5 is md5Hex of phone,
    // agent id and signKey11 joined with no separator.
    const auto members = localservice::FlatJson::parseObject(request->body);
    ASSERT_TRUE(members) << request->body;
    const std::string agent = place.deployment.softValue("soft-id");
    EXPECT_EQ(members->at("phone"), "13800138000");
    EXPECT_EQ(members->at("agentid"), agent);
    EXPECT_EQ(members->at("md5"), localservice::md5Hex("13800138000" + agent + place.deployment.signKey11()));
    EXPECT_EQ(members->size(), 3u);

    // A user the server does not know gets code 1: call-back only.
    place.settings().setString("LOGIN_USER_KEY", "13900000000");
    place.engine.calls.clear();
    fetch(place);
    EXPECT_EQ(place.settings().string("DirectDial"), QStringLiteral("0"));
    EXPECT_TRUE(place.engine.calls.empty());
}

TEST(DirectDialTest, EngineStartsOncePerProcessAndAgainOnlyWhenARestartIsAsked) {
    TabsPlace place;
    fetch(place);
    ASSERT_EQ(place.engine.calls.back(), "start");
    place.engine.calls.clear();
    // The first start is shared, so a second fetch repeats the server, account and observer steps
    // but not start. A third fetch starts again only because restartRequested is set, which makes
    // four calls in all.
    fetch(place);  // after a log-out and a new binding
    EXPECT_EQ(place.engine.calls, (std::vector<std::string>{"server " + place.address + ":5060",
                                                            "account 13800138000 sip8001", "callback new"}));
    EXPECT_EQ(place.engine.observers.size(), 2u);
    place.engine.calls.clear();
    place.restartRequested = true;
    fetch(place);
    EXPECT_EQ(place.engine.calls.back(), "start");
    EXPECT_EQ(place.engine.calls.size(), 4u);
}

TEST(DirectDialTest, TransportFailureOffersCallBackOnly) {
    TabsPlace place;
    place.settings().setString("DirectDial", "1");
    // With the direct-dial server stopped, the exchange fails in transport and overwrites the
    // stored "1" with "0".
    place.sipapi.stop();
    fetch(place);
    EXPECT_EQ(place.settings().string("DirectDial"), QStringLiteral("0"));
    EXPECT_TRUE(place.engine.calls.empty());
}

TEST(DirectDialTest, SipPasswordIsNeverLogged) {
    TabsPlace place;
    // The two scripted replies are used in order by the two fetches: a success and a code-3 error,
    // both carrying the password.
    place.sipapi.scriptNext(
        kPath, localservice::Reply::json(R"({"code":0,"sipphone":"u1","sippwd":"Secret-77","ip":"h1","port":1})"));
    place.sipapi.scriptNext(kPath, localservice::Reply::json(R"({"code":3,"msg":"m","sippwd":"Secret-77"})"));
    LogCapture log;
    fetch(place);
    fetch(place);
    EXPECT_FALSE(log.text().contains("Secret-77")) << log.text().toStdString();
}

TEST(DirectDialTest, ReplyReader) {
    struct Case {
        QByteArray body;
        bool parsed;
        int code;
        int port;
        bool complete;
    };
    // Spaces around the code and a port given as a string still read as 0 and 5060. A missing code
    // reads as 0. An empty password leaves the account incomplete, and a body that is not JSON is
    // not parsed.
    const Case cases[] = {
        {R"({"code":0,"sipphone":"a","sippwd":"b","ip":"c","port":5060})", true, 0, 5060, true},
        {R"({"code":" 0 ","sipphone":"a","sippwd":"b","ip":"c","port":"5060"})", true, 0, 5060, true},
        {R"({"sipphone":"a","sippwd":"b","ip":"c"})", true, 0, 0, true},
        {R"({"code":2})", true, 2, 0, false},
        {R"({"code":0,"sipphone":"a","sippwd":"","ip":"c"})", true, 0, 0, false},
        {"", false, 0, 0, false},
        {"code=0", false, 0, 0, false},
    };
    for (const Case& c : cases) {
        const DirectDialReply reply = DirectDialReply::parse(c.body);
        EXPECT_EQ(reply.parsed, c.parsed) << c.body.toStdString();
        EXPECT_EQ(reply.code, c.code) << c.body.toStdString();
        EXPECT_EQ(reply.port, c.port) << c.body.toStdString();
        EXPECT_EQ(reply.hasCompleteAccount(), c.complete) << c.body.toStdString();
    }
}
