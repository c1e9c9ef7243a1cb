/*
 * Tests the update check, which POSTs the product id and version from the service context as XML.
 * It turns the reply into an outcome: current, an offer with a link, or an offer without one. A
 * fresh bundle, context and local server per case keep each reply independent. Every case also
 * checks the request body and that exactly one request was sent. isWebLink decides whether an
 * offered link may open on the web.
 */
#include "localservice/http/HttpServer.h"
#include "services/net/UpdateCheck.h"

#include <gtest/gtest.h>
#include <optional>

#include "TestPlace.h"
#include "tests/support/TestServiceContext.h"

using localservice::Reply;
using services::UpdateCheck;

namespace {

// What a screen learns from one check: "current", "offer <link>",
// "offer without a link" or "failure".
QString describe(const UpdateCheck::Outcome& outcome) {
    // A failure is not an outcome: it comes from the error callback, so it has no case here. Any
    // value outside the three enumerators falls through to an empty string.
    switch (outcome.result) {
    case UpdateCheck::Result::Current:
        return QStringLiteral("current");
    case UpdateCheck::Result::Offer:
        return QStringLiteral("offer ") + outcome.link;
    case UpdateCheck::Result::OfferWithoutLink:
        return QStringLiteral("offer without a link");
    }
    return {};
}

}  // namespace

TEST(UpdateCheckTest, RepliesAndTheLinkRule) {
    struct Case {
        const char* what;
        std::optional<std::string> reply;  // nullopt: the server drops the connection
        const char* seen;
        bool opensOnTheWeb;
    } cases[] = {
        {"no update", "<root><code>1</code><url>http://dl.example/app</url></root>", "current", false},
        {"offer with an https link", "<root><code>0</code><url> https://dl.example/app?v=2 </url></root>",
         "offer https://dl.example/app?v=2", true},
        {"offer with an http link", "<root><code>0</code><url>HTTP://dl.example/app</url></root>",
         "offer HTTP://dl.example/app", true},
        {"offer with a tel: link", "<root><code>0</code><url>tel:10086</url></root>", "offer tel:10086", false},
        {"offer with a file link", "<root><code>0</code><url>file:///etc/passwd</url></root>",
         "offer file:///etc/passwd", false},
        // The link as an XML reader reads it: each entity decoded once.
        {"offer with an escaped ampersand", "<root><code>0</code><url>http://dl.example/a?b=1&amp;c=2</url></root>",
         "offer http://dl.example/a?b=1&c=2", true},
        {"offer with an escaped entity", "<root><code>0</code><url>http://dl/a?q=&amp;amp;&#x41;</url></root>",
         "offer http://dl/a?q=&amp;A", true},
        {"offer with a bare ampersand", "<root><code>0</code><url>http://dl/a?b=1&c=2</url></root>",
         "offer http://dl/a?b=1&c=2", true},
        {"offer with a blank link", "<root><code>0</code><url>  </url></root>", "offer without a link", false},
        {"offer without a url", "<root><code>0</code></root>", "offer without a link", false},
        {"connection dropped", std::nullopt, "failure", false},
    };
    // Code 1 means current even when a url is present, and code 0 is an offer. The link is trimmed
    // and its entities are decoded once, and a bare ampersand is kept rather than causing a
    // failure. Only http or https, in any letter case, counts as a web link; tel: and file: do
    // not. A blank or missing url gives an offer without a link.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestPlace place;
        localservice::HttpServer server{"update"};
        ASSERT_TRUE(server.start("127.0.0.1", 0));
        place.setSoft("soft-update-url", QString::fromStdString(server.baseUrl()) + "/update/check.php");
        // Holds XML special characters, so the body check proves that the id is escaped.
        place.setSoft("soft-id", "77<&>");
        place.setSoft("soft-version", "3.1.4");
        TestServiceContext services(place.bundleDir());
        // A dropped connection makes the check take its failure callback.
        server.scriptNext("/update/check.php", c.reply ? Reply::xml(*c.reply) : Reply::dropped());

        platform::HttpClient http;
        std::optional<QString> seen;
        std::optional<UpdateCheck::Outcome> outcome;
        UpdateCheck::send(
            http, services,
            [&](const platform::HttpResponse& answer) {
                outcome = UpdateCheck::outcomeOf(answer);
                seen = describe(*outcome);
            },
            [&](const platform::HttpResponse&) { seen = QStringLiteral("failure"); });
        ASSERT_TRUE(waitedFor("the update check's outcome", [&] { return seen.has_value(); }));
        EXPECT_EQ(*seen, QString::fromUtf8(c.seen));
        // On failure the outcome stays empty, so the short circuit skips isWebLink and the result
        // is false.
        EXPECT_EQ(outcome && UpdateCheck::isWebLink(outcome->link), c.opensOnTheWeb);
        ASSERT_EQ(server.requestsTo("/update/check.php").size(), 1u);
        const auto request = server.lastRequestTo("/update/check.php");
        EXPECT_EQ(request->method, "POST");
        // The context's soft-id and version, escaped for XML.
        EXPECT_EQ(request->body,
                  "<root><productid>77&lt;&amp;&gt;</productid><platform>iphone</platform>"
                  "<version>3.1.4</version></root>");
        server.stop();
    }
}
