/*
 * Tests the client that posts an XML ad request, built from stored user values, to the bundle's ad
 * address. The reply goes to one delegate operation, chosen by the request's tag. A fixture starts
 * a local ad server on a free port and points the bundle's ad setting at it, so every test talks
 * to that server. Delegates record what they hear. That lets the tests check the request body, the
 * routing, and that a reply is dropped when a newer request, a released client or a missing
 * delegate operation intervenes.
 */
#include "localservice/ad/AdRoutes.h"
#include "localservice/http/HttpServer.h"
#include "platform/core/UserDefaults.h"
#include "services/net/HttpForAgent.h"
#include "services/net/XmlDictionary.h"

#include <gtest/gtest.h>
#include <memory>

#include "TestPlace.h"

using localservice::Reply;

namespace {

// Records every delegate call prefixed with the operation that received it, so a test can tell
// which of the three a reply was routed to.
struct Journal : services::requestForAgentDelegate {
    QStringList calls;
    void requestAdvSuccess(const QString& reply) override { calls.append("adv:" + reply); }
    void requestLuanchViewSuccess(const QString& reply) override { calls.append("launch:" + reply); }
    void requestQueryPriSuccess(const QString& reply) override { calls.append("pri:" + reply); }
};

// A delegate that only cares about banners.
struct BannersOnly : services::requestForAgentDelegate {
    QStringList calls;
    // Only the banner operation is overridden; the tests show that replies meant for the other two
    // operations then reach nobody.
    void requestAdvSuccess(const QString& reply) override { calls.append(reply); }
};

}  // namespace

class HttpForAgentTest : public ::testing::Test {
protected:
    void SetUp() override {
        localservice::Deployment deployment;
        // The deployment's address is only a placeholder: the real address exists once the server
        // has started on its chosen port, and is written into the bundle settings afterwards.
        deployment.soft["soft-ad-url"] = "http://127.0.0.1/ad/getad.php";
        localservice::installAdRoutes(server, deployment);
        // Port 0 lets the system pick a free port, which baseUrl then reports.
        ASSERT_TRUE(server.start("127.0.0.1", 0));
        place.setSoft("soft-ad-url", QString::fromStdString(server.baseUrl()) + "/ad/getad.php");
        place.setSoft("soft-id", "1001");
    }
    void TearDown() override { server.stop(); }

    TestPlace place;
    localservice::HttpServer server{"ad"};
};

TEST_F(HttpForAgentTest, RequestBodyFromTheStoredValues) {
    auto& defaults = platform::UserDefaults::standard();
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* adType;
        const char* expected;
    };
    // The cases run in order and their arrange steps accumulate in the shared defaults, so each
    // expected body depends on every earlier step; reordering them changes the results. An unset
    // value is written as (null), except that cert stays empty while agentAd is not 1.
    const Case cases[] = {
        {"before login", [] {}, "3",
         "<root><adtype>3</adtype><cert></cert><productid>1001</productid><platform>iphone</platform>"
         "<mobile>(null)</mobile></root>"},
        {"logged in, agent ads off",
         [&] {
             defaults.setString("LOGIN_USER_KEY", "13800138000");
             // With agentAd unset, this certificate stays out of the body and cert is empty; the
             // next case turns agent ads on.
             defaults.setString("CERT_NUM", "C9");
         },
         "9",
         "<root><adtype>9</adtype><cert></cert><productid>1001</productid><platform>iphone</platform>"
         "<mobile>13800138000</mobile></root>"},
        {"agent ads on", [&] { defaults.setString("agentAd", "1"); }, "4",
         "<root><adtype>4</adtype><cert>C9</cert><productid>1001</productid><platform>iphone</platform>"
         "<mobile>13800138000</mobile></root>"},
        {"agent ads on, no certificate", [&] { defaults.remove("CERT_NUM"); }, "1",
         "<root><adtype>1</adtype><cert>(null)</cert><productid>1001</productid><platform>iphone</platform>"
         "<mobile>13800138000</mobile></root>"},
        {"markup in a stored value stays text", [&] { defaults.setString("LOGIN_USER_KEY", "1</mobile><x>&"); }, "3",
         "<root><adtype>3</adtype><cert>(null)</cert><productid>1001</productid><platform>iphone</platform>"
         "<mobile>1&lt;/mobile&gt;&lt;x&gt;&amp;</mobile></root>"},
    };
    for (const Case& c : cases) {
        c.arrange();
        // adType is copied into the body as given, while stored values are XML-escaped, as the
        // last case shows with < and & turned into entities.
        EXPECT_EQ(services::HttpForAgent::requestBody(c.adType), QString::fromUtf8(c.expected)) << c.what;
    }
    // What goes over the wire is that document, to the bundle's ad address.
    services::HttpForAgent client;
    Journal journal;
    client.setDelegate(&journal);
    // Removing these two returns the stored state to the first case's, since the certificate was
    // already removed, so the body sent must equal that case's document.
    defaults.remove("LOGIN_USER_KEY");
    defaults.remove("agentAd");
    client.requestData("3", "getLaunchView");
    // The delegate hearing anything means the request completed, so by then the server has
    // recorded it.
    ASSERT_TRUE(waitFor([&] { return !journal.calls.isEmpty(); }));
    const auto sent = server.lastRequestTo("/ad/getad.php");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "POST");
    EXPECT_EQ(sent->body,
              "<root><adtype>3</adtype><cert></cert><productid>1001</productid><platform>iphone</platform>"
              "<mobile>(null)</mobile></root>");
}

TEST_F(HttpForAgentTest, RepliesAreRoutedByTag) {
    struct Case {
        const char* adType;
        const char* tag;
        const char* prefix;
    };
    const Case cases[] = {
        {"3", "getLaunchView", "launch:"},
        {"9", "getAdv", "adv:"},
        {"4", "queryPri", "pri:"},
        {"1", "getAdv", "adv:"},
    };
    // A fresh client and journal per case keep one case's reply out of another's count.
    for (const Case& c : cases) {
        services::HttpForAgent client;
        Journal journal;
        client.setDelegate(&journal);
        client.requestData(c.adType, c.tag);
        ASSERT_TRUE(waitFor([&] { return !client.isLoading(); })) << c.tag;
        ASSERT_EQ(journal.calls.size(), 1) << c.tag;
        EXPECT_TRUE(journal.calls[0].startsWith(c.prefix)) << c.tag;
        const QString reply = journal.calls[0].mid(QString(c.prefix).size());
        // A bare ampersand would make the parse fail, so each one is swapped for a marker before
        // the code is read.
        const auto parsed = services::XmlDictionary::parse(QString(reply).replace("&", "#+#"));
        ASSERT_TRUE(parsed) << reply.toStdString();
        EXPECT_EQ(services::XmlDictionary::textAt(*parsed, {"root", "ret", "code"}), "0");
    }

    // An unknown tag reaches nobody; a delegate without the operation hears nothing.
    services::HttpForAgent client;
    Journal journal;
    client.setDelegate(&journal);
    // The request completes, but no delegate operation matches this tag.
    client.requestData("3", "somethingElse");
    ASSERT_TRUE(waitFor([&] { return !client.isLoading(); }));
    EXPECT_TRUE(journal.calls.isEmpty());
    BannersOnly banners;
    client.setDelegate(&banners);
    // BannersOnly lacks the privilege operation, so this reply is dropped; only the following
    // getAdv reaches it.
    client.requestData("4", "queryPri");
    ASSERT_TRUE(waitFor([&] { return !client.isLoading(); }));
    client.requestData("9", "getAdv");
    ASSERT_TRUE(waitFor([&] { return !client.isLoading(); }));
    ASSERT_EQ(banners.calls.size(), 1);
    // The ad routes' reply to this request names banner1.png.
    EXPECT_TRUE(banners.calls[0].contains("banner1.png"));
}

TEST_F(HttpForAgentTest, TwoRequestsInARowOnlyTheSecondIsAnswered) {
    // Holding the first reply for 100 ms keeps the first request pending while the second one is
    // sent.
    server.scriptNext(
        "/ad/getad.php",
        Reply::xml("<root><ret><code>0</code><adtotal>0</adtotal></ret></root>").after(std::chrono::milliseconds(100)));
    services::HttpForAgent client;
    Journal journal;
    client.setDelegate(&journal);
    client.requestData("9", "getAdv");
    // Starting a second request supersedes the first: only the second's reply, routed as pri:,
    // reaches the delegate.
    client.requestData("4", "queryPri");
    ASSERT_TRUE(waitFor([&] { return !client.isLoading(); }));
    ASSERT_EQ(journal.calls.size(), 1);
    EXPECT_TRUE(journal.calls[0].startsWith("pri:"));
}

TEST_F(HttpForAgentTest, ReleasingTheClientOrClearingTheDelegateStopsReplies) {
    // This scripted reply is consumed by the first client's request, so its answer comes 150 ms
    // later, after that client is gone.
    server.scriptNext("/ad/getad.php", Reply::xml("<root/>").after(std::chrono::milliseconds(150)));
    Journal journal;
    {
        auto client = std::make_unique<services::HttpForAgent>();
        client->setDelegate(&journal);
        client->requestData("9", "getAdv");
        // The client is released only after the server has the request, so the test covers a
        // request that is in flight rather than one never sent.
        ASSERT_TRUE(waitFor([&] { return server.requests().size() == 1; }));
    }
    services::HttpForAgent other;
    other.requestData("9", "getAdv");  // no delegate: answered, told to nobody
    ASSERT_TRUE(waitFor([&] { return !other.isLoading(); }));
    // A later, slower request proves the first answer had its chance.
    server.scriptNext("/ad/getad.php", Reply::xml("<root/>").after(std::chrono::milliseconds(300)));
    other.setDelegate(&journal);
    other.requestData("4", "queryPri");
    ASSERT_TRUE(waitFor([&] { return !other.isLoading(); }));
    // Only the last reply appears: neither the released client's answer nor the one answered
    // without a delegate reached the journal.
    EXPECT_EQ(journal.calls, QStringList{"pri:<root/>"});
}
