#include "platform/core/HttpClient.h"
#include "platform/core/PropertyList.h"
#include "platform/core/UserDefaults.h"
#include "shell/app/ConfigurationReply.h"
#include "shell/app/ConfigurationRequest.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include "ShellPlace.h"
#include "tests/support/TestServiceContext.h"

namespace {

QString signKey3(const QString& bundleDir) {
    return platform::PropertyList::readFile(bundleDir + "/deploy.plist").toMap().value("sign-key-3").toString();
}

QString md5(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// Sends the request and hands back the reply's text, or nothing when none came.
std::optional<QString> sendAndWait(const platform::HttpRequest& request) {
    platform::HttpClient http;
    std::optional<QString> text;
    bool done = false;
    http.send(
        request,
        [&](const platform::HttpResponse& r) {
            text = r.text();
            done = true;
        },
        [&](const platform::HttpResponse&) { done = true; });
    if (!waitFor([&] { return done; })) return std::nullopt;
    return text;
}

}  // namespace

// The request is built from the context's bundle and settings store, and the
// reply lands in that store and the relay file it was given; the process's
// own store is not touched.
TEST(ConfigurationRequestTest, SignedFromTheContextAndAppliedToItsStore) {
    struct Case {
        const char* certificate;  // in the context's store with agent ads on
        bool accepted;            // the server knows the demo subscriber's "C8001"
    };
    const Case cases[] = {{"C8001", true}, {"C9999", false}, {"", true}};
    for (const Case& c : cases) {
        ShellPlace place;
        place.setSoft("soft-id", "2002");
        TestServiceContext context(place.bundleDir());
        platform::UserDefaults::standard().setString("agentAd", "0");
        context.settings().setString("agentAd", c.certificate[0] ? "1" : "0");
        if (c.certificate[0]) context.settings().setString("CERT_NUM", c.certificate);

        const platform::HttpRequest request = ConfigurationRequest(context).make("1", 30000);
        EXPECT_EQ(request.url, place.configUrl) << c.certificate;
        EXPECT_EQ(request.tag, "1");
        const QString signature = md5(QString("2002") + c.certificate + "iphone" + signKey3(place.bundleDir()));
        const auto reply = sendAndWait(request);
        ASSERT_TRUE(reply) << c.certificate;
        const auto sent = place.config.lastRequestTo("/api/config/getconfig.php");
        ASSERT_TRUE(sent) << c.certificate;
        EXPECT_EQ(QString::fromStdString(sent->body),
                  "<request><productid>2002</productid><agentid>2002</agentid><platform>iphone</platform><md5>" +
                      signature + "</md5></request>")
            << c.certificate;

        QTemporaryDir folder;
        const QString relayFile = folder.filePath("relays.plist");
        const auto outcome = ConfigurationReply(context, relayFile).apply(*reply);
        EXPECT_EQ(outcome, c.accepted ? ConfigurationReply::Outcome::Applied : ConfigurationReply::Outcome::NotCounted)
            << c.certificate;
        EXPECT_EQ(context.settings().string("kefuCall"),
                  c.accepted ? std::optional<QString>("4006001234") : std::nullopt)
            << c.certificate;
        EXPECT_EQ(context.settings().string("FINALKUOZHANURL"),
                  c.accepted ? std::optional<QString>(place.configUrl) : std::nullopt)
            << c.certificate;
        EXPECT_EQ(platform::UserDefaults::standard().string("kefuCall"), std::nullopt) << c.certificate;
        EXPECT_EQ(platform::UserDefaults::standard().string("FINALKUOZHANURL"), std::nullopt) << c.certificate;
    }
}

TEST(ConfigurationRequestTest, TheStoredAddressWinsOverTheBundles) {
    ShellPlace place;
    TestServiceContext context(place.bundleDir());
    EXPECT_EQ(ConfigurationRequest(context).url(), place.configUrl);
    context.settings().setString("FINALKUOZHANURL", "http://stored.example/api/config/getconfig.php");
    platform::UserDefaults::standard().setString("FINALKUOZHANURL", "http://process.example/");
    EXPECT_EQ(ConfigurationRequest(context).url(), "http://stored.example/api/config/getconfig.php");
}

TEST(ConfigurationRequestTest, TheRelayListGoesToTheFileItWasGiven) {
    ShellPlace place;
    TestServiceContext context(place.bundleDir());
    QTemporaryDir folder;
    const QString relayFile = folder.filePath("relays.plist");
    const QString reply = "<Root><rcode>0</rcode><transitAddress>1.1.1.1:8008|2.2.2.2:8008</transitAddress></Root>";
    ASSERT_EQ(ConfigurationReply(context, relayFile).apply(reply), ConfigurationReply::Outcome::Applied);
    EXPECT_EQ(platform::PropertyList::readFile(relayFile).toStringList(),
              (QStringList{"1.1.1.1:8008", "2.2.2.2:8008"}));
    EXPECT_FALSE(QFile::exists(place.documents() + "/zhongzhuanUrl.plist"));
}
