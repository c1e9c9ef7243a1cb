/*
 * Tests the probe client, which POSTs a body to an address. Separate delegate operations report
 * the reply text, an empty or undecodable reply, and a network failure. A local server echoes
 * bodies on /probe and serves scripted replies on the other paths. The tests also check that
 * addresses that cannot start send nothing. They check that releasing the client cancels its
 * request, so a late answer is never delivered.
 */
#include "localservice/http/HttpServer.h"
#include "services/net/NewNetWork.h"

#include <gtest/gtest.h>
#include <memory>

#include "TestPlace.h"

using localservice::Reply;

namespace {

// Counts each kind of outcome separately, so a test can prove that only one kind was reported.
struct Journal : services::newNetWorkDelegate {
    QStringList results;
    QStringList failures;
    int empties = 0;
    void getTheAnalysizeResults(const QString& reply) override { results.append(reply); }
    void getFailResults(const QString& failure) override { failures.append(failure); }
    void getEmptyResults() override { ++empties; }
};

// Implements only the reply, as the binding screen's probe owner would.
struct RepliesOnly : services::newNetWorkDelegate {
    QStringList results;
    // Only the reply operation is overridden, so failures sent to this delegate are dropped.
    void getTheAnalysizeResults(const QString& reply) override { results.append(reply); }
};

}  // namespace

class NewNetWorkTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.route("/probe", [](const localservice::RecordedRequest& r) {
            // An empty body gets ok and any other body is echoed after got:, so the reply proves
            // what the server received.
            return Reply::text(r.body.empty() ? "ok" : "got:" + r.body);
        });
        ASSERT_TRUE(server.start("127.0.0.1", 0));
        base = QString::fromStdString(server.baseUrl());
    }
    void TearDown() override { server.stop(); }

    TestPlace place;
    localservice::HttpServer server{"probe"};
    QString base;
};

TEST_F(NewNetWorkTest, HandsBackTheReplyTextAndPostsTheBodyAsIs) {
    services::NewNetWork client;
    Journal journal;
    client.setDelegate(&journal);
    client.getNetUrl(base + "/probe", "");
    ASSERT_TRUE(waitFor([&] { return !journal.results.isEmpty(); }));
    EXPECT_EQ(journal.results, QStringList{"ok"});

    // The body holds & and Chinese text; the server must receive exactly its UTF-8 bytes, with
    // nothing encoded.
    client.getNetUrl(base + "/probe", "phone=138&名字=张三");
    ASSERT_TRUE(waitFor([&] { return journal.results.size() == 2; }));
    EXPECT_EQ(journal.results[1], "got:phone=138&名字=张三");
    const auto last = server.lastRequestTo("/probe");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->method, "POST");
    EXPECT_EQ(last->body, QString("phone=138&名字=张三").toUtf8().toStdString());
    EXPECT_TRUE(journal.failures.isEmpty());
}

TEST_F(NewNetWorkTest, EmptyOrNonUtf8RepliesAreNoResultAndFailuresReported) {
    server.scriptNext("/empty", Reply::text(""));
    // The byte 0xE9 on its own is not valid UTF-8, so this reply cannot be decoded as text.
    server.scriptNext("/latin", Reply::text(std::string("caf\xe9", 4)));
    server.scriptAlways("/drop", Reply::dropped());  // the HTTP stack tries a dropped POST again
    server.scriptAlways("/dropAgain", Reply::dropped());

    Journal journal;
    for (const char* path : {"/empty", "/latin"}) {
        services::NewNetWork client;
        client.setDelegate(&journal);
        client.getNetUrl(base + path, "x");
        // The client already counts as loading right after the call, before any reply arrives.
        ASSERT_TRUE(client.isLoading());
        ASSERT_TRUE(waitFor([&] { return !client.isLoading(); }));
    }
    EXPECT_TRUE(journal.results.isEmpty()) << journal.results.join("|").toStdString();
    EXPECT_TRUE(journal.failures.isEmpty());
    EXPECT_EQ(journal.empties, 2);  // so the owner can end its wait

    services::NewNetWork client;
    client.setDelegate(&journal);
    client.getNetUrl(base + "/drop", "x");
    ASSERT_TRUE(waitFor([&] { return !journal.failures.isEmpty(); }));
    // A dropped connection gives the client's fixed failure text once, even though every retry is
    // dropped too.
    EXPECT_EQ(journal.failures, QStringList{"网络不通或者连接超时"});

    // A delegate without the failure operation simply hears nothing.
    RepliesOnly quiet;
    client.setDelegate(&quiet);
    client.getNetUrl(base + "/dropAgain", "x");
    ASSERT_TRUE(waitFor([&] { return !client.isLoading(); }));
    EXPECT_TRUE(quiet.results.isEmpty());
    // The failure count staying at one shows that the replaced delegate is no longer told.
    EXPECT_EQ(journal.failures.size(), 1);
}

TEST_F(NewNetWorkTest, AnAddressThatCannotStartSendsNothingAndTellsNobody) {
    services::NewNetWork client;
    Journal journal;
    client.setDelegate(&journal);
    // Empty, unparsable, non-HTTP and script addresses all fail before sending: nothing loads, the
    // server sees no request, and neither results nor failures are reported.
    for (const char* bad : {"", "not a url", "ftp://127.0.0.1/x", "javascript:alert(1)"}) {
        client.getNetUrl(bad, "x");
        EXPECT_FALSE(client.isLoading()) << bad;
    }
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(journal.results.isEmpty());
    EXPECT_TRUE(journal.failures.isEmpty());
}

TEST_F(NewNetWorkTest, ReleasingTheClientCancelsItsRequest) {
    // At 200 ms, the slow reply would arrive before the witness's 400 ms one if it were still
    // delivered.
    server.scriptNext("/slow", Reply::text("late").after(std::chrono::milliseconds(200)));
    server.scriptNext("/later", Reply::text("later").after(std::chrono::milliseconds(400)));
    Journal journal;
    {
        auto client = std::make_unique<services::NewNetWork>();
        client->setDelegate(&journal);
        client->getNetUrl(base + "/slow", "x");
        // Released only once the server has the request, so a request in flight is the one
        // cancelled.
        ASSERT_TRUE(waitFor([&] { return server.requests().size() == 1; }));
    }
    // A second client's slower answer comes after the first one would have.
    services::NewNetWork witness;
    witness.setDelegate(&journal);
    witness.getNetUrl(base + "/later", "x");
    ASSERT_TRUE(waitFor([&] { return !journal.results.isEmpty(); }));
    // Only the witness's reply is heard.
    EXPECT_EQ(journal.results, QStringList{"later"});
    EXPECT_TRUE(journal.failures.isEmpty());
}
