/*
 * Exercises the localservice HTTP pieces on loopback: the form codec, the plist reader, the
 * HttpServer's routes, scripted replies and request log, the ServiceRunner, and the signed balance
 * route. LocalServerTest starts a server on a system-chosen port before each test and hands out
 * clients aimed at that port; the other tests build their own servers.
 */
#include "localservice/business/BusinessRoutes.h"
#include "localservice/http/Deployment.h"
#include "localservice/http/FormCodec.h"
#include "localservice/http/HttpServer.h"
#include "localservice/http/Md5.h"
#include "localservice/http/PlistStrings.h"
#include "localservice/http/ServiceRunner.h"

#include <gtest/gtest.h>
#include <httplib.h>

using namespace localservice;
using namespace std::chrono_literals;

TEST(FormCodec, DecodesInOrderAndRoundTrips) {
    // Cases cover order and repeated names kept as sent, plus signs and percent escapes decoded to
    // UTF-8, a name with no = giving an empty value, empty pieces skipped, and broken escapes kept
    // as literal text.
    const std::pair<std::string, NameValueList> cases[] = {
        {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
        {"z=1&a=2&z=3", {{"z", "1"}, {"a", "2"}, {"z", "3"}}},
        {"q=a%2Bb+c%26d%3D%C3%A9", {{"q", "a+b c&d=é"}}},
        {"empty=&flag", {{"empty", ""}, {"flag", ""}}},
        {"&&x=%zz%4", {{"x", "%zz%4"}}},
        {"", {}},
    };
    for (const auto& [body, fields] : cases) {
        EXPECT_EQ(FormCodec::decode(body), fields) << body;
        // Encoding and then decoding must give back the same list, so encode has to escape
        // everything that decode reads specially.
        EXPECT_EQ(FormCodec::decode(FormCodec::encode(fields)), fields) << body;
    }
}

TEST(PlistStrings, ReadsTheShippedConfiguration) {
    const auto deploy = PlistStrings::readFile(PHONE_SOURCE_DIR "/resources/config/deploy.plist");
    ASSERT_TRUE(deploy);
    // The sign keys are checked only by length, which matches the number in each name.
    EXPECT_EQ(deploy->at("sign-key-3").size(), 3u);
    EXPECT_EQ(deploy->at("sign-key-7").size(), 7u);
    EXPECT_EQ(deploy->at("sign-key-11").size(), 11u);
    EXPECT_EQ(deploy->at("business-host"), "127.0.0.1");
    const auto soft = PlistStrings::readFile(PHONE_SOURCE_DIR "/resources/config/soft.plist");
    ASSERT_TRUE(soft);
    EXPECT_EQ(soft->at("soft-id"), "1001");
    EXPECT_FALSE(PlistStrings::readFile("/nonexistent/deploy.plist"));

    // Entities are decoded in keys and strings, an integer and true become text, an empty string
    // element gives an empty value, and an array has no string form, so its key is left out.
    const auto parsed = PlistStrings::parse(
        "<dict><key>a&amp;b</key><string>x &lt;y&gt;</string><key>n</key><integer>7</integer>"
        "<key>e</key><string/><key>t</key><true/><key>list</key><array><string>s</string></array>"
        "</dict>");
    EXPECT_EQ(parsed.at("a&b"), "x <y>");
    EXPECT_EQ(parsed.at("n"), "7");
    EXPECT_EQ(parsed.at("e"), "");
    EXPECT_EQ(parsed.at("t"), "true");
    EXPECT_EQ(parsed.count("list"), 0u);
}

namespace {

class LocalServerTest : public ::testing::Test {
protected:
    // Port 0 lets the system pick a free port; client() reads the chosen one back through
    // server.port().
    void SetUp() override { ASSERT_TRUE(server.start("127.0.0.1", 0)); }
    httplib::Client client() {
        httplib::Client c("127.0.0.1", server.port());
        c.set_read_timeout(10, 0);
        return c;
    }
    HttpServer server{"test"};
};

}  // namespace

TEST_F(LocalServerTest, ScriptedRepliesWinOverTheRouteInOrder) {
    server.route("/s", [](const RecordedRequest& r) { return Reply::text("route " + r.fieldOr("n")); });
    // Scripted replies are used one per request in the order queued, ahead of the route; once both
    // are used, the route answers the third request with n=3.
    server.scriptNext("/s", Reply::text("first", 500));
    server.scriptNext("/s", Reply::text("second"));
    auto c = client();
    const std::pair<int, std::string> expected[] = {{500, "first"}, {200, "second"}, {200, "route 3"}};
    int n = 1;
    for (const auto& [status, body] : expected) {
        auto res = c.Post("/s", "n=" + std::to_string(n++), "application/x-www-form-urlencoded");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, status);
        EXPECT_EQ(res->body, body);
    }
    // An always-script is not used up: it answers every request until clearScripts, after which
    // the route answers again and reads n from the query.
    server.scriptAlways("/s", Reply::text("always"));
    EXPECT_EQ(c.Get("/s")->body, "always");
    EXPECT_EQ(c.Get("/s")->body, "always");
    server.clearScripts();
    EXPECT_EQ(c.Get("/s?n=q")->body, "route q");
    EXPECT_EQ(c.Get("/nowhere")->status, 404);
}

TEST_F(LocalServerTest, RecordsEveryRequestAsItArrived) {
    server.route(
        "/r", [](const auto&) { return Reply::text("ok"); }, "POST");
    auto c = client();
    httplib::Headers headers = {{"mcid", "abc"}, {"Connection", "close"}};
    // The query comes from the target and the fields from the form body, decoded in sent order,
    // while the raw body is kept as well.
    ASSERT_TRUE(c.Post("/r?x=1", headers, "b=2&a=%E4%B8%AD", "application/x-www-form-urlencoded"));
    ASSERT_TRUE(c.Post("/r", "<xml/>", "text/xml"));
    // This GET is answered 404 but still recorded, which is why three requests are awaited below.
    EXPECT_EQ(c.Get("/r")->status, 404);  // POST only

    // Requests are recorded on the server's threads, so the test waits for the count before
    // reading the log.
    ASSERT_TRUE(server.waitForRequests(3, 5s));
    const auto all = server.requestsTo("/r");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].method, "POST");
    EXPECT_EQ(all[0].target, "/r?x=1");
    EXPECT_EQ(all[0].query, (NameValueList{{"x", "1"}}));
    EXPECT_EQ(all[0].fields, (NameValueList{{"b", "2"}, {"a", "中"}}));
    EXPECT_EQ(all[0].body, "b=2&a=%E4%B8%AD");
    // Header lookup ignores case: sent as mcid, found as MCID.
    EXPECT_EQ(all[0].header("MCID"), "abc");
    EXPECT_EQ(all[1].body, "<xml/>");
    EXPECT_TRUE(all[1].fields.empty());
    EXPECT_EQ(all[2].method, "GET");
    server.clearRequests();
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(LocalServerTest, DroppedAndDelayedReplies) {
    server.scriptNext("/drop", Reply::dropped());
    // A delay far longer than any stall of a loaded machine, so the bound on
    // stop() below tells a wait for the delay from a slow stop.
    server.scriptNext("/slow", Reply::text("late").after(30000ms));
    auto c = client();
    auto dropped = c.Get("/drop");
    EXPECT_FALSE(dropped);

    httplib::Client impatient("127.0.0.1", server.port());
    // A 200 ms read timeout, far under the 30 s delay, so this client gives up while the server
    // still holds the reply.
    impatient.set_read_timeout(0, 200000);
    EXPECT_FALSE(impatient.Get("/slow"));
    // Stopping does not wait for the delay to run out.
    const auto start = std::chrono::steady_clock::now();
    server.stop();
    // The 15 s bound is half the delay, so passing shows that stop did not sit out the delayed
    // reply.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15000ms);
}

TEST(ServiceRunner, RolesOnOneAddressShareAServer) {
    ServiceRunner runner;
    // Asking twice for one address and port returns the same server, so routes added through a and
    // b land on one listener; another address gets its own.
    auto& a = runner.server("127.0.0.1", 0);
    auto& b = runner.server("127.0.0.1", 0);
    auto& other = runner.server("127.0.0.2", 0);
    EXPECT_EQ(&a, &b);
    EXPECT_NE(&a, &other);
    a.route("/one", [](const auto&) { return Reply::text("1"); });
    b.route("/two", [](const auto&) { return Reply::text("2"); });
    std::string error;
    ASSERT_TRUE(runner.startAll(&error)) << error;
    httplib::Client c("127.0.0.1", a.port());
    EXPECT_EQ(c.Get("/one")->body, "1");
    EXPECT_EQ(c.Get("/two")->body, "2");
    runner.stopAll();

    // A taken address and port is reported, and nothing stays up.
    HttpServer holder;
    ASSERT_TRUE(holder.start("127.0.0.1", 0));
    ServiceRunner clash;
    // The port is held by holder, so startAll fails and writes a listen error into error.
    clash.server("127.0.0.1", holder.port());
    EXPECT_FALSE(clash.startAll(&error));
    EXPECT_NE(error.find("cannot listen"), std::string::npos);
}

TEST(BusinessRoutes, BalanceChecksTheSignatureAndTheAccount) {
    std::string error;
    const Deployment deployment = Deployment::load(PHONE_BUNDLE_DIR, &error);
    ASSERT_EQ(error, "");
    HttpServer server;
    installBusinessRoutes(server, deployment);
    ASSERT_TRUE(server.start("127.0.0.1", 0));
    httplib::Client c("127.0.0.1", server.port());

    // The md5 field is the hex MD5 of the text passed in, which the route checks against its own
    // signed text.
    auto balance = [&](const std::string& mobile, const std::string& account, const std::string& signedText) {
        const NameValueList fields = {{"mobile", mobile},          {"account", account}, {"softid", "1001"},
                                      {"md5", md5Hex(signedText)}, {"multiAgent", "1"},  {"apn", "WIFI"},
                                      {"version", "1.0.0"}};
        auto res = c.Post("/api/user2.0/balance.php", FormCodec::encode(fields), "application/x-www-form-urlencoded");
        return res ? res->body : std::string("no answer");
    };
    const std::string k3 = deployment.signKey3();
    // Only mobile, then softid, then the sign-key-3 value is accepted: reordered or unkeyed text
    // gets the signature refusal, and a correctly signed unknown mobile gets the account refusal.
    EXPECT_EQ(balance("13800138000", "8001", "138001380001001" + k3), "1|12.5|2030/01/01");
    EXPECT_EQ(balance("13800138000", "8001", "100113800138000" + k3), "0|签名错误");
    EXPECT_EQ(balance("13800138000", "8001", "138001380001001"), "0|签名错误");
    EXPECT_EQ(balance("13900000000", "8001", "139000000001001" + k3), "0|账户不存在");
    // The business routes include /echo, which returns the posted body unchanged.
    EXPECT_EQ(c.Post("/echo", "abc", "text/plain")->body, "abc");
}
