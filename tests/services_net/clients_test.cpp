/*
 * Tests three network clients against servers running in this process. TCPRequest sends one JSON
 * line to a LineServer, NetRequest posts XML to an HttpServer, and HttpFeedBack parses reply text.
 * The journal structs implement the client delegate interfaces and collect each reply or failure
 * text. Tests poll them with waitFor until the expected number of answers has arrived. LinePlace
 * sets the deployment's "line-host" to this process's loopback address and starts the line server
 * there on TCPRequest::kPort, with a service context built on the same temporary bundle.
 */
#include "localservice/http/HttpServer.h"
#include "localservice/lookup/LineServer.h"
#include "platform/core/UserDefaults.h"
#include "services/net/HttpFeedBack.h"
#include "services/net/NetRequest.h"
#include "services/net/TCPRequest.h"

#include <gtest/gtest.h>

#include "TestPlace.h"
#include "tests/support/ProcessAddress.h"
#include "tests/support/TestServiceContext.h"

using localservice::LineServer;
using localservice::Reply;

namespace {

struct LineJournal : services::TCPNetWorkDelegate {
    QStringList replies;
    QStringList failures;
    void returnBackSuccess(const QString& reply) override { replies.append(reply); }
    void returnBackFail(const QString& failure) override { failures.append(failure); }
    // Counts successes and failures together, so a wait can end on either kind of answer.
    int answers() const { return static_cast<int>(replies.size() + failures.size()); }
};

struct XmlJournal : services::NetRequest_delegate {
    QStringList replies;
    QStringList failures;
    void Delegate_FeedBack(services::NetRequest*, const QString& reply) override { replies.append(reply); }
    void Delegate_FeedBackFail(services::NetRequest*, const QString& failure) override { failures.append(failure); }
};

// The line service on this process's own loopback address, port 8181, as
// the deployment names it.
class LinePlace {
public:
    LinePlace() {
        place.setDeploy("line-host", QString::fromStdString(processLoopbackAddress()));
        // started stays false if the server cannot listen; tests assert on it before sending.
        started = server.start(processLoopbackAddress(), services::TCPRequest::kPort);
    }
    TestPlace place;
    TestServiceContext context{place.bundleDir()};
    LineServer server;
    bool started = false;
};

}  // namespace

// lineFor turns a map into one JSON object followed by a line break. The delegate gets the answer
// line without its break. After the answer, the request is no longer running.
TEST(TCPRequestTest, SendsOneJsonLineAndHandsBackTheAnswerLine) {
    LinePlace line;
    ASSERT_TRUE(line.started);
    EXPECT_EQ(services::TCPRequest::lineFor({}), QByteArray("{}\n"));

    services::TCPRequest request(line.context);
    LineJournal journal;
    request.setMydelegate(&journal);
    request.getTCPInfro({});
    ASSERT_TRUE(waitFor([&] { return journal.answers() == 1; }));
    EXPECT_EQ(journal.replies, QStringList{R"({"code":"0","msg":"ok"})"});
    EXPECT_EQ(line.server.received(), std::vector<std::string>{"{}\n"});

    request.getTCPInfro({{"mobile", "13800138000"}, {"type", 2}});
    ASSERT_TRUE(waitFor([&] { return journal.answers() == 2; }));
    EXPECT_EQ(line.server.lines().back(), R"({"mobile":"13800138000","type":2})");
    EXPECT_FALSE(request.isRunning());
}

TEST(TCPRequestTest, AnswerSplitOverReadsOrEndedByTheCloseArrivesWhole) {
    LinePlace line;
    ASSERT_TRUE(line.started);
    struct Case {
        const char* what;
        LineServer::Answer answer;
        QStringList replies;
        QStringList failures;
    };
    using namespace std::chrono_literals;
    // Each case scripts the server's answer as pieces sent with a delay. The client must join the
    // pieces up to the line break, or up to the close when no break comes. A close with nothing
    // sent is reported as the failure text.
    const Case cases[] = {
        {"two reads", {{R"({"code":)", "\"0\"}\n"}, 200ms}, {R"({"code":"0"})"}, {}},
        {"three reads, the break alone", {{"{\"a\"", ":1}", "\n"}, 100ms}, {R"({"a":1})"}, {}},
        {"closed without a line break", {{R"({"code":)", R"("1"})"}, 100ms}, {R"({"code":"1"})"}, {}},
        {"closed without a word", {{}, 0ms}, {}, {"网络不通或者连接超时"}},
    };
    for (const Case& c : cases) {
        line.server.scriptNext(c.answer);
        services::TCPRequest request(line.context);
        LineJournal journal;
        request.setMydelegate(&journal);
        request.getTCPInfro({{"q", "x"}});
        ASSERT_TRUE(waitFor([&] { return journal.answers() == 1; })) << c.what;
        // Nothing more comes later.
        waitFor([&] { return journal.answers() > 1; }, 300);
        EXPECT_EQ(journal.replies, c.replies) << c.what;
        EXPECT_EQ(journal.failures, c.failures) << c.what;
    }
}

TEST(TCPRequestTest, NobodyListeningIsAFailure) {
    LinePlace line;
    // The server stops before the request, so the connection attempt finds nobody and the delegate
    // gets the failure text.
    line.server.stop();
    services::TCPRequest request(line.context);
    LineJournal journal;
    request.setMydelegate(&journal);
    request.getTCPInfro({{"q", "x"}});
    ASSERT_TRUE(waitFor([&] { return journal.answers() == 1; }));
    EXPECT_EQ(journal.failures, QStringList{"网络不通或者连接超时"});
}

// The msisdn header takes TempPhoto once and then removes it from the context's store. Later
// requests fall back to LOGIN_USER_KEY from that same store, not the process's standard defaults.
// An empty TempPhoto is not used as the header, but it is still removed.
TEST(NetRequestTest, PostsXmlWithIdentityHeadersAndUsesTempPhotoOnce) {
    TestPlace place;
    localservice::HttpServer server{"xml"};
    server.route("/api/feed.php",
                 [](const localservice::RecordedRequest& r) { return Reply::xml("<code>0</code>" + r.body); });
    // Port 0 lets the system pick a free port; baseUrl reports the one chosen.
    ASSERT_TRUE(server.start("127.0.0.1", 0));
    const QString url = QString::fromStdString(server.baseUrl()) + "/api/feed.php";
    // The context's own store: the process's holds another number.
    TestServiceContext context(place.bundleDir());
    platform::UserDefaults::standard().setString("LOGIN_USER_KEY", "13700000000");
    auto& defaults = context.settings();
    defaults.setString("LOGIN_USER_KEY", "13800138000");
    defaults.setString("TempPhoto", "13900001111");

    services::NetRequest request(context);
    XmlJournal journal;
    request.setDelegate(&journal);
    struct Step {
        const char* tempPhoto;  // nullptr: leave the store as it is
        const char* msisdn;
    };
    const Step steps[] = {{nullptr, "13900001111"}, {nullptr, "13800138000"}, {"", "13800138000"}};
    int expected = 0;
    for (const Step& step : steps) {
        if (step.tempPhoto) defaults.setString("TempPhoto", step.tempPhoto);
        request.getNetWork(url, "<req>1</req>");
        ++expected;
        ASSERT_TRUE(waitFor([&] { return journal.replies.size() == expected; }));
        EXPECT_FALSE(defaults.contains("TempPhoto"));
        const auto last = server.lastRequestTo("/api/feed.php");
        ASSERT_TRUE(last);
        EXPECT_EQ(last->header("msisdn"), std::optional<std::string>(step.msisdn));
        EXPECT_EQ(last->header("mcid"), std::optional<std::string>("1001"));
        EXPECT_EQ(last->header("product"), std::optional<std::string>("1001"));
        EXPECT_EQ(last->header("platform"), std::optional<std::string>("iphone"));
        EXPECT_EQ(last->header("Content-Type"), std::optional<std::string>("text/xml;charset=utf-8"));
        EXPECT_EQ(last->body, "<req>1</req>");
    }
    EXPECT_EQ(journal.replies.back(), "<code>0</code><req>1</req>");

    // An empty reply is not delivered; a failure is.
    server.scriptNext("/api/feed.php", Reply::text(""));
    request.getNetWork(url, "<req>2</req>");
    ASSERT_TRUE(waitFor([&] { return !request.isLoading(); }));
    EXPECT_EQ(journal.replies.size(), 3);
    server.scriptNext("/api/feed.php", Reply::dropped());
    request.getNetWork(url, "<req>3</req>");
    ASSERT_TRUE(waitFor([&] { return !journal.failures.isEmpty(); }));
    EXPECT_EQ(journal.failures, QStringList{"网络不通或者连接超时"});
}

// feedBackContent gives a map only when the text is a JSON object. "{}" gives an empty map, which
// differs from no value. Arrays, bare strings, non-JSON, empty text and a truncated object give no
// value.
TEST(HttpFeedBackTest, OnlyAJsonObjectGivesADictionary) {
    struct Case {
        const char* text;
        std::optional<QVariantMap> result;
    };
    const Case cases[] = {
        {R"({"code":"0","n":2})", QVariantMap{{"code", "0"}, {"n", 2}}},
        {"{}", QVariantMap{}},
        {"[1,2]", std::nullopt},
        {"\"text\"", std::nullopt},
        {"not json", std::nullopt},
        {"", std::nullopt},
        {R"({"code":"0")", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(services::HttpFeedBack::feedBackContent(c.text), c.result) << c.text;
    }
}
