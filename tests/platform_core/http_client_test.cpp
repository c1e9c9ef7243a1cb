/*
 * Runs HttpClient against an in-process HttpServer on a loopback port and records which handler
 * each request reached. The tests pin how requests are encoded (field order, percent-encoding, raw
 * bodies, exact headers). Any answer with a status goes to success, and transport errors go to
 * failure with status 0. A dropped POST is never resent, and redirects are followed. Handlers run
 * on the client's thread, never after the client is destroyed or cancelled, and may delete their
 * own client.
 */
#include "platform/core/HttpClient.h"
#include "TestSupport.h"

#include "localservice/http/HttpServer.h"

#include <QCoreApplication>
#include <algorithm>
#include <QThread>
#include <memory>
#include <optional>
#include <thread>

using localservice::HttpServer;
using localservice::Reply;
using platform::HttpClient;
using platform::HttpRequest;
using platform::HttpResponse;
using namespace std::chrono_literals;

namespace {

// One outcome of a request: which handler ran, with what.
struct Outcome {
    // done() becomes true as soon as either handler has stored its response; the tests expect
    // exactly one of the two to be set.
    std::optional<HttpResponse> success;
    std::optional<HttpResponse> failure;
    bool done() const { return success || failure; }
};

class HttpClientTest : public ::testing::Test {
protected:
    // Port 0 lets the system choose a free port; url() builds addresses from baseUrl, which
    // carries the port actually bound.
    void SetUp() override { ASSERT_TRUE(server.start("127.0.0.1", 0)); }
    void TearDown() override { server.stop(); }

    QString url(const std::string& path) const { return QString::fromStdString(server.baseUrl() + path); }

    // Both handlers capture the shared_ptr, so the Outcome stays alive whenever a handler runs,
    // even after this call has returned.
    std::shared_ptr<Outcome> send(HttpClient& client, const HttpRequest& request) {
        auto outcome = std::make_shared<Outcome>();
        client.send(
            request, [outcome](const HttpResponse& r) { outcome->success = r; },
            [outcome](const HttpResponse& r) { outcome->failure = r; });
        return outcome;
    }

    // If the wait times out, a failure is recorded but the outcome is still returned, so callers
    // must assert on success or failure themselves.
    std::shared_ptr<Outcome> sendAndWait(const HttpRequest& request) {
        auto outcome = send(client, request);
        EXPECT_TRUE(testsupport::runUntil([&] { return outcome->done(); }));
        return outcome;
    }

    // Members are destroyed in reverse order, so the client goes first while the server still
    // exists.
    HttpServer server{"test"};
    HttpClient client;
};

// Only the URL is set; the test relies on HttpRequest defaulting to POST, which the recorded
// method in the form test confirms.
HttpRequest post(const QString& url) {
    HttpRequest r;
    r.url = url;
    return r;
}

}  // namespace

// Fields keep their insertion order and are percent-encoded as UTF-8. Space becomes %20 and '+'
// becomes %2B, so neither is sent as a bare '+'. é becomes %C3%A9, and an empty value is still
// sent as "empty=". The server must decode all four back to the original strings.
TEST_F(HttpClientTest, FormFieldsArriveInOrderAndEncoded) {
    server.route("/form", [](const auto&) { return Reply::text("1|ok"); });
    HttpRequest request = post(url("/form"));
    request.addField("q", QString::fromUtf8("a+b c&d=é"))
        .addField("mobile", "13800138000")
        .addField("empty", "")
        .addField("apn", QString::fromUtf8("无网络"));
    auto outcome = sendAndWait(request);
    ASSERT_TRUE(outcome->success);
    EXPECT_EQ(outcome->success->text(), "1|ok");

    const auto recorded = server.lastRequestTo("/form");
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->method, "POST");
    EXPECT_EQ(recorded->body,
              "q=a%2Bb%20c%26d%3D%C3%A9&mobile=13800138000&empty=&apn="
              "%E6%97%A0%E7%BD%91%E7%BB%9C");
    EXPECT_EQ(recorded->fields, (localservice::NameValueList{
                                    {"q", "a+b c&d=é"}, {"mobile", "13800138000"}, {"empty", ""}, {"apn", "无网络"}}));
    EXPECT_EQ(recorded->header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
}

// Error statuses, a 302 with no Location header, 204 and 418 all reach the success handler with
// the status and body unchanged. scriptNext answers only the next request, so each loop pass uses
// up exactly one scripted reply.
TEST_F(HttpClientTest, EveryAnswerWithAStatusReachesSuccess) {
    const std::pair<int, std::string> cases[] = {{200, "1|x"},   {500, "1|x"},   {404, "not here"}, {403, ""},
                                                 {302, "moved"}, {401, "who"},   {407, "proxy?"},   {204, ""},
                                                 {503, "busy"},  {418, "teapot"}};
    for (const auto& [status, body] : cases) {
        server.scriptNext("/status", Reply::text(body, status));
        auto outcome = sendAndWait(post(url("/status")).addField("a", "1"));
        ASSERT_TRUE(outcome->success) << status;
        EXPECT_FALSE(outcome->failure);
        EXPECT_EQ(outcome->success->status, status);
        EXPECT_EQ(outcome->success->body.toStdString(), body);
    }
}

// Refused, timed out, dropped and truncated exchanges must each reach failure with status 0, the
// request's tag copied over, and a non-empty error text.
TEST_F(HttpClientTest, TransportFailuresReachFailure) {
    // A port that nobody listens on any more.
    HttpServer closed;
    ASSERT_TRUE(closed.start("127.0.0.1", 0));
    const QString refusedUrl = QString::fromStdString(closed.baseUrl() + "/x");
    closed.stop();

    // The slow reply arrives after 3000 ms, far past the 150 ms timeout given to that one case;
    // the other cases allow 30000 ms, so only a real transport error can end them.
    server.scriptAlways("/slow", Reply::text("1|late").after(3000ms));
    server.scriptAlways("/drop", Reply::dropped());
    server.scriptAlways("/cut", Reply::cutAfter("1|half"));

    struct Case {
        const char* what;
        QString url;
        int timeoutMs;
    };
    const Case cases[] = {
        {"refused", refusedUrl, 30000},
        {"time-out", url("/slow"), 150},
        {"dropped", url("/drop"), 30000},
        {"cut short", url("/cut"), 30000},
    };
    for (const Case& c : cases) {
        HttpRequest request = post(c.url).addField("a", "1");
        request.timeoutMs = c.timeoutMs;
        request.tag = c.what;
        auto outcome = sendAndWait(request);
        ASSERT_TRUE(outcome->failure) << c.what;
        EXPECT_FALSE(outcome->success) << c.what;
        EXPECT_EQ(outcome->failure->status, 0) << c.what;
        EXPECT_EQ(outcome->failure->tag, c.what);
        EXPECT_FALSE(outcome->failure->error.isEmpty()) << c.what;
    }
    // Once all four have failed, the client holds no pending requests.
    EXPECT_EQ(client.pendingCount(), 0);
}

// The GET route is restricted to method GET. The response carries back the request's tag and URL.
// A raw body replaces form encoding, so no Content-Type is sent and the server parses no fields.
// persistentConnection set to false sends "Connection: close".
TEST_F(HttpClientTest, GetRawBodyTagAndConnectionClose) {
    server.route(
        "/ip", [](const auto&) { return Reply::text("127.0.0.9"); }, "GET");
    server.route("/xml", [](const auto& r) { return Reply::xml("<code>0</code>" + r.body); });

    HttpRequest get;
    get.method = HttpRequest::Method::Get;
    get.url = url("/ip");
    get.tag = "getAdv";
    auto got = sendAndWait(get);
    ASSERT_TRUE(got->success);
    EXPECT_EQ(got->success->text(), "127.0.0.9");
    EXPECT_EQ(got->success->tag, "getAdv");
    EXPECT_EQ(got->success->url, url("/ip"));

    HttpRequest xml = post(url("/xml"));
    xml.rawBody = "<request><productid>1001</productid></request>";
    xml.persistentConnection = false;
    auto posted = sendAndWait(xml);
    ASSERT_TRUE(posted->success);
    EXPECT_EQ(posted->success->text(), "<code>0</code><request><productid>1001</productid></request>");
    const auto recorded = server.lastRequestTo("/xml");
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->header("Content-Type"), std::nullopt);  // a raw body names no type
    EXPECT_EQ(recorded->header("Connection"), "close");
    EXPECT_TRUE(recorded->fields.empty());
}

// Apart from the REMOTE_ and LOCAL_ entries the server adds itself, a form POST carries only Host,
// Content-Length and Content-Type. A raw body with headers adds only the named ones. The names are
// sorted because their order is not under test.
TEST_F(HttpClientTest, OnlyTheNamedHeaderFieldsGoOut) {
    server.route("/h", [](const auto&) { return Reply::text("1"); });
    HttpRequest form = post(url("/h")).addField("a", "1");
    ASSERT_TRUE(sendAndWait(form)->success);
    HttpRequest xml = post(url("/h"));
    xml.rawBody = "<a/>";
    xml.contentType = "text/xml;charset=utf-8";
    xml.headers = {{"mcid", "abc"}, {"product", "1001"}};
    ASSERT_TRUE(sendAndWait(xml)->success);

    const auto requests = server.requestsTo("/h");
    ASSERT_EQ(requests.size(), 2u);
    std::vector<std::string> names[2];
    for (int i = 0; i < 2; ++i)
        for (const auto& [name, value] : requests[i].headers)
            if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT")
                names[i].push_back(name);
    std::sort(names[0].begin(), names[0].end());
    std::sort(names[1].begin(), names[1].end());
    EXPECT_EQ(names[0], (std::vector<std::string>{"Content-Length", "Content-Type", "Host"}));
    EXPECT_EQ(names[1], (std::vector<std::string>{"Content-Length", "Content-Type", "Host", "mcid", "product"}));
    EXPECT_EQ(requests[1].header("Content-Type"), "text/xml;charset=utf-8");
    EXPECT_EQ(requests[1].body, "<a/>");
}

// There is no route for /marker, but any answer with a status counts as success, so the marker
// still gives a full round trip. The count must stay at one, showing the dropped POST was not
// retried.
TEST_F(HttpClientTest, APostWhoseConnectionDropsIsSentOnceAndFails) {
    server.scriptAlways("/call.php", Reply::dropped());
    HttpRequest request = post(url("/call.php")).addField("caller", "13800138000");
    auto outcome = sendAndWait(request);
    ASSERT_TRUE(outcome->failure);
    // Give a second sending every chance to arrive before counting.
    auto marker = sendAndWait(post(url("/marker")).addField("m", "1"));
    ASSERT_TRUE(marker->success);
    EXPECT_EQ(server.requestsTo("/call.php").size(), 1u);
}

// The relative Location "/final" is followed. Status and body come from /final, but the response
// URL stays the one requested.
TEST_F(HttpClientTest, ARedirectedGetArrivesFromItsNewPlace) {
    server.route(
        "/final", [](const auto&) { return Reply::text("landed"); }, "GET");
    server.route(
        "/moved",
        [this](const auto&) {
            Reply r = Reply::text("", 302);
            r.headers.push_back({"Location", "/final"});
            return r;
        },
        "GET");
    HttpRequest get;
    get.method = HttpRequest::Method::Get;
    get.url = url("/moved");
    auto got = sendAndWait(get);
    ASSERT_TRUE(got->success);
    EXPECT_EQ(got->success->status, 200);
    EXPECT_EQ(got->success->text(), "landed");
    EXPECT_EQ(got->success->url, url("/moved"));
}

// The test waits until the server has received both slow requests, so destruction and cancelAll
// meet replies already in flight, not unsent requests. Either handler would set called, which must
// stay false.
TEST_F(HttpClientTest, NoHandlerRunsAfterTheClientIsGoneOrCancelled) {
    server.scriptNext("/slow", Reply::text("1|late").after(300ms));
    server.scriptNext("/slow", Reply::text("1|late").after(300ms));
    // The marker answers after both slow replies would have arrived.
    server.scriptNext("/marker", Reply::text("1|marker").after(600ms));

    bool called = false;
    auto gone = std::make_unique<HttpClient>();
    gone->send(
        post(url("/slow")).addField("a", "1"), [&](const auto&) { called = true; },
        [&](const auto&) { called = true; });
    HttpClient cancelled;
    cancelled.send(
        post(url("/slow")).addField("a", "2"), [&](const auto&) { called = true; },
        [&](const auto&) { called = true; });
    ASSERT_TRUE(testsupport::runUntil([&] { return server.requestsTo("/slow").size() == 2; }));
    gone.reset();
    cancelled.cancelAll();
    // cancelAll empties the pending count at once, before any event is processed.
    EXPECT_EQ(cancelled.pendingCount(), 0);

    auto marker = sendAndWait(post(url("/marker")).addField("m", "1"));
    ASSERT_TRUE(marker->success);
    EXPECT_FALSE(called);
}

// send is called from a worker thread on a client built on the main thread. The handler must run
// on the client's thread, which needs the main event loop that runUntil drives.
TEST_F(HttpClientTest, SendFromAnotherThreadAnswersOnTheOwnerThread) {
    server.route("/t", [](const auto&) { return Reply::text("1"); });
    QThread* handlerThread = nullptr;
    bool done = false;
    std::thread worker([&] {
        client.send(
            post(url("/t")).addField("a", "1"),
            [&](const auto&) {
                handlerThread = QThread::currentThread();
                done = true;
            },
            [&](const auto&) { done = true; });
    });
    worker.join();
    ASSERT_TRUE(testsupport::runUntil([&] { return done; }));
    EXPECT_EQ(handlerThread, client.thread());
}

// The worker's send is handed to the main thread. Destroying the client before that thread runs it
// must drop the send entirely.
TEST_F(HttpClientTest, ASendQueuedFromAWorkerIsDroppedWhenTheClientGoesFirst) {
    server.route("/q", [](const auto&) { return Reply::text("1"); });
    bool called = false;
    auto owned = std::make_unique<HttpClient>();
    std::thread worker([&] {
        owned->send(
            post(url("/q")).addField("a", "1"), [&](const auto&) { called = true; },
            [&](const auto&) { called = true; });
    });
    worker.join();
    owned.reset();  // before the main thread has run the queued start
    auto marker = sendAndWait(post(url("/q")).addField("m", "1"));
    ASSERT_TRUE(marker->success);
    EXPECT_FALSE(called);
    // The single request is the marker; the dropped send never reached the server.
    EXPECT_EQ(server.requestsTo("/q").size(), 1u);
}

// The worker thread ends without running an event loop, yet the reply must still be delivered, and
// the handler must run on the application thread.
TEST_F(HttpClientTest, AClientBuiltOnAWorkerAnswersOnTheMainThread) {
    server.route("/w", [](const auto&) { return Reply::text("1|w"); });
    std::unique_ptr<HttpClient> built;
    QThread* handlerThread = nullptr;
    bool done = false;
    // The worker builds the client and sends, then ends without an event loop.
    std::thread worker([&] {
        built = std::make_unique<HttpClient>();
        built->send(
            post(url("/w")).addField("a", "1"),
            [&](const auto&) {
                handlerThread = QThread::currentThread();
                done = true;
            },
            [&](const auto&) { done = true; });
    });
    worker.join();
    ASSERT_TRUE(testsupport::runUntil([&] { return done; }));
    EXPECT_EQ(handlerThread, QCoreApplication::instance()->thread());
    // The client built on the worker is destroyed here on the main thread, after its reply was
    // handled.
    built.reset();
}

// The success handler deletes the client that is calling it; the test passes only if that causes
// no crash and done is still set.
TEST_F(HttpClientTest, AHandlerMayDestroyItsClient) {
    server.route("/a", [](const auto&) { return Reply::text("1"); });
    auto* owned = new HttpClient();
    bool done = false;
    owned->send(
        post(url("/a")).addField("a", "1"),
        [&](const auto&) {
            delete owned;
            done = true;
        },
        [&](const auto&) { done = true; });
    ASSERT_TRUE(testsupport::runUntil([&] { return done; }));
}
