/*
 * Tests the business request helpers: splitting bar-separated replies, taking the host from an
 * address, MD5 signing of values in order with a deployed constant appended, and building timing
 * and failure log lines from the pinned clock and the stored login. BalanceOverLoopback starts the
 * local business routes on a loopback address at port 8008 and points the stored base address at
 * it. It then sends a signed balance form through the HTTP client and checks the reply, plus the
 * field order and headers the server recorded. It also checks that values signed in the wrong
 * order are refused.
 */
#include "services/state/BusinessRequest.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/GlobalVar.h"
#include "services/state/RequestSigner.h"
#include "services/state/SignedRequest.h"
#include "StateFixture.h"

#include "localservice/business/BusinessRoutes.h"
#include "localservice/http/Deployment.h"
#include "platform/core/HttpClient.h"

using services::BusinessRequest;
using services::GlobalVar;
using services::RequestSigner;
using services::SigningConstant;

namespace {
class BusinessRequestTest : public StateTest {};
}  // namespace

TEST_F(BusinessRequestTest, ReplySplitKeepsEmptyFields) {
    // Splitting keeps empty pieces, so a reply with n bars yields n+1 fields: "1||x|" has three
    // bars and four fields, and even an empty reply yields one empty field.
    const std::pair<QString, QStringList> cases[] = {
        {"1", {"1"}},
        {"1|", {"1", ""}},
        {"", {""}},
        {"|", {"", ""}},
        {"1|12.5|2030/01/01", {"1", "12.5", "2030/01/01"}},
        {QString::fromUtf8("0|密码错误"), {"0", QString::fromUtf8("密码错误")}},
        {"1||x|", {"1", "", "x", ""}},
    };
    for (const auto& [reply, fields] : cases)
        EXPECT_EQ(BusinessRequest::splitReply(reply), fields) << reply.toStdString();
    // Success depends on the first field being exactly "1": {"1",""} passes, {"0","1"} fails
    // although a later field is 1, and {"11"} fails although it starts with 1.
    EXPECT_TRUE(BusinessRequest::isSuccess({"1", ""}));
    EXPECT_FALSE(BusinessRequest::isSuccess({"0", "1"}));
    EXPECT_FALSE(BusinessRequest::isSuccess({"11"}));
}

TEST_F(BusinessRequestTest, HostOfAnAddress) {
    // A port after the host is dropped, and an address with no scheme, or an empty one, gives an
    // empty host.
    const std::pair<QString, QString> cases[] = {
        {"http://127.0.0.1:8008/api/user2.0/balance.php", "127.0.0.1"},
        {"http://biz.example/api/user2.0/call.php", "biz.example"},
        {"http://h:8881", "h"},
        {"balance.php", ""},
        {"", ""},
    };
    for (const auto& [url, host] : cases) EXPECT_EQ(BusinessRequest::hostOf(url), host) << url.toStdString();
}

TEST_F(BusinessRequestTest, SignatureOfValuesInOrderWithTheDeployedConstants) {
    // The shipped deployment configuration holds 3-, 7- and 11-character constants.
    EXPECT_EQ(RequestSigner::constant(SigningConstant::Short).size(), 3);
    EXPECT_EQ(RequestSigner::constant(SigningConstant::CallTime).size(), 7);
    EXPECT_EQ(RequestSigner::constant(SigningConstant::DirectDial).size(), 11);

    const QStringList abc = {"13800138000", "1001", QString::fromUtf8("中")};
    const QString k3 = RequestSigner::constant(SigningConstant::Short);
    // The expected value is the MD5 of all values joined with no separator, followed by the short
    // constant, so both the values' order and the constant's place change the hash.
    EXPECT_EQ(RequestSigner::sign(abc), GlobalVar::md5Str(QString::fromUtf8("138001380001001中") + k3));
    EXPECT_EQ(RequestSigner::sign(abc, SigningConstant::DirectDial),
              GlobalVar::md5Str(abc.join("") + RequestSigner::constant(SigningConstant::DirectDial)));
    // Order matters; the constant goes last.
    EXPECT_NE(RequestSigner::sign({"1001", "13800138000"}), RequestSigner::sign({"13800138000", "1001"}));
    // signWith takes the constant text directly, and the pair of checks shows it is appended, not
    // prepended.
    EXPECT_EQ(RequestSigner::signWith({"a", "b"}, "k3z"), GlobalVar::md5Str("abk3z"));
    EXPECT_NE(RequestSigner::signWith({"a", "b"}, "k3z"), GlobalVar::md5Str("k3zab"));
}

TEST_F(BusinessRequestTest, TimingAndFailureLines) {
    setNow(QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9)));
    store().setString(keys::LoginUserKey, "13800138000");
    const QString url = "http://127.0.0.1:8008/api/user2.0/balance.php";
    // The line is wrapped in newlines and bar-separated: a fixed 0, the host, the tag, the soft
    // id, the fixture's network type, the stored login number and the elapsed value, then a
    // trailing blank.
    EXPECT_EQ(BusinessRequest::timingLine("balance", url, 1234),
              "\n2026-05-06 07:08:09  com.brevin.phone|0|127.0.0.1|balance|1001|WIFI|13800138000|1234 \n");
    EXPECT_EQ(BusinessRequest::failureLine(url),
              QString::fromUtf8("127.0.0.1超时 2026-05-06 07:08:09  com.brevin.phone"));
    // The second argument only adds one extra blank between the host part and the timestamp.
    EXPECT_EQ(BusinessRequest::failureLine(url, true),
              QString::fromUtf8("127.0.0.1超时  2026-05-06 07:08:09  com.brevin.phone"));
}

TEST_F(BusinessRequestTest, CommonValuesFromStoreAndBundle) {
    // With an empty store these come from the bundle and the fixture's pinned network type. mobile
    // stays empty until a login number is stored.
    EXPECT_EQ(BusinessRequest::softId(), "1001");
    EXPECT_EQ(BusinessRequest::version(), "1.0.0");
    EXPECT_EQ(BusinessRequest::platformName(), "iphone");
    EXPECT_EQ(BusinessRequest::multiAgent(), "1");
    EXPECT_EQ(BusinessRequest::apn(), "WIFI");
    EXPECT_EQ(BusinessRequest::mobile(), "");
    store().setString(keys::LoginUserKey, "13800138000");
    store().setString(keys::LoginUserNumber, "8001");
    EXPECT_EQ(BusinessRequest::mobile(), "13800138000");
    EXPECT_EQ(BusinessRequest::account(), "8001");
    // Only the transport defaults are checked here: a POST with a 30-second timeout.
    const auto form = BusinessRequest::form("http://x/y", "tag");
    EXPECT_EQ(form.timeoutMs, 30000);
    EXPECT_EQ(form.method, platform::HttpRequest::Method::Post);
}

namespace {

// The business server on its own loopback address and the fixed port 8008.
class BalanceOverLoopback : public BusinessRequestTest {
protected:
    void SetUp() override {
        BusinessRequestTest::SetUp();
        std::string error;
        // The server's routes get the deployment loaded from the same bundle folder the fixture
        // sets for the client side. Any load error fails setup before the server starts.
        const auto deployment = localservice::Deployment::load(PHONE_BUNDLE_DIR, &error);
        ASSERT_EQ(error, "");
        localservice::installBusinessRoutes(server, deployment);
        // Tests run in parallel processes: each takes its own address on 8008.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Each test gets its own loopback address, so parallel processes can bind port 8008 at the
        // same time. Any other test name shares the second address.
        host_ = test == "GoesToTheBaseAddressPathOnPort8008" ? "127.0.0.31" : "127.0.0.33";
        ASSERT_TRUE(server.start(host_, 8008)) << host_ << ":8008 is taken";
        // Storing this server's base address makes addressFor and the request builder send to it.
        GlobalVar::sharedInstance().setRequestIp(BusinessRequest::baseAddressForHost(QString::fromStdString(host_)));
        // balanceRequest reads mobile and account from the store when it runs, so these are set
        // before any test builds a request.
        store().setString(keys::LoginUserKey, "13800138000");
        store().setString(keys::LoginUserNumber, "8001");
    }
    void TearDown() override {
        server.stop();
        BusinessRequestTest::TearDown();
    }

    // The balance query's fields, in its order, signed with signedValues.
    platform::HttpRequest balanceRequest(const QStringList& signedValues) {
        // The builder's call order is the order the fields go out, which the recorded fieldNames
        // check. signature adds the md5 field computed from signedValues, not from the fields
        // sent, so a test can sign the same values in another order.
        return services::SignedRequest::business("balance.php")
            .closeConnection()
            .field("mobile", BusinessRequest::mobile())
            .field("account", BusinessRequest::account())
            .field("softid", BusinessRequest::softId())
            .signature(signedValues)
            .multiAgent()
            .apn()
            .version()
            .request();
    }

    QString send(const platform::HttpRequest& request) {
        QString reply;
        bool done = false;
        // On success the body is stored, and on failure a prefixed error, so a transport failure
        // shows up as a mismatched reply.
        client.send(
            request,
            [&](const platform::HttpResponse& r) {
                reply = r.text();
                done = true;
            },
            [&](const platform::HttpResponse& r) {
                reply = "failure: " + r.error;
                done = true;
            });
        // Runs the Qt event loop until one callback has set done, for up to the fixture's default
        // cap of 15 seconds.
        EXPECT_TRUE(runUntil([&] { return done; }));
        return reply;
    }

    std::string host_;
    localservice::HttpServer server{"business"};
    platform::HttpClient client;
};

}  // namespace

TEST_F(BalanceOverLoopback, GoesToTheBaseAddressPathOnPort8008) {
    // The path is appended to the base address stored in SetUp.
    EXPECT_EQ(BusinessRequest::addressFor("balance.php"), "http://127.0.0.31:8008/api/user2.0/balance.php");
    const QString reply = send(balanceRequest({"13800138000", "1001"}));
    EXPECT_EQ(reply, "1|12.5|2030/01/01");
    const QStringList fields = BusinessRequest::splitReply(reply);
    EXPECT_EQ(fields.size(), 3);
    EXPECT_TRUE(BusinessRequest::isSuccess(fields));

    // The server records the local address and port each request arrived on, which proves the
    // request reached this test's own address.
    const auto recorded = server.lastRequestTo("/api/user2.0/balance.php");
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->localAddr, "127.0.0.31");
    EXPECT_EQ(recorded->localPort, 8008);
    EXPECT_EQ(recorded->fieldNames(),
              (std::vector<std::string>{"mobile", "account", "softid", "md5", "multiAgent", "apn", "version"}));
    EXPECT_EQ(recorded->fieldOr("multiAgent"), "1");
    EXPECT_EQ(recorded->header("Connection"), "close");
}

TEST_F(BalanceOverLoopback, TheServerRefusesValuesSignedInAnotherOrder) {
    // Swapping the order gives a different MD5, and the server answers with a reply whose first
    // field is 0.
    EXPECT_EQ(send(balanceRequest({"1001", "13800138000"})), QString::fromUtf8("0|签名错误"));
}
