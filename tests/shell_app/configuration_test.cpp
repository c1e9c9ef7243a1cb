#include "platform/core/PropertyList.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "shell/app/AppDelegate.h"
#include "shell/app/ConfigurationReply.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>

#include "ShellPlace.h"
#include "tests/support/ProcessAddress.h"
#include "tests/support/TestServiceContext.h"

using localservice::Reply;

namespace {

platform::UserDefaults& defaults() {
    return platform::UserDefaults::standard();
}

QString relayFile() {
    return platform::Paths::documentsDir() + "/zhongzhuanUrl.plist";
}

QStringList relays() {
    QStringList list;
    for (const QVariant& v : platform::PropertyList::readFile(relayFile()).toList()) list.append(v.toString());
    return list;
}

// Starts the application and waits until the configuration reply has been processed.
bool startAndProcess(AppDelegate& app, bool* locationStarted = nullptr) {
    QSignalSpy processed(&app, &AppDelegate::configurationProcessed);
    app.didFinishLaunching();
    if (!waitFor([&] { return processed.count() == 1; })) return false;
    if (locationStarted) *locationStarted = processed.at(0).at(0).toBool();
    return true;
}

const char* kReply =
    "<Root><rcode>0</rcode><phone>4006001234</phone>"
    "<vipurl>会员@http://v.example.com/vip?a=1&b=2@extra</vipurl><uploadlog>1</uploadlog>"
    "<share>分享</share><officeweb>http://w.example.com/?x=1&y=2</officeweb><baoyue>0</baoyue>"
    "<bycontent>包月</bycontent><subtitle>1</subtitle><agentAd>0</agentAd><multiAgent>2</multiAgent>"
    "<showMin>1</showMin><recharge>1</recharge><openFlow>0</openFlow><rate>0.1</rate>"
    "<qrcode>http://q.example.com/?k=1&v=2</qrcode><changeFlow>1</changeFlow>"
    "<transitAddress>1.1.1.1:8008|2.2.2.2:8008|3.3.3.3:8008</transitAddress></Root>";

}  // namespace

TEST(ConfigurationTest, RequestBodyIsSignedAndTheServerAcceptsIt) {
    ShellPlace place;
    AppDelegate app;
    ASSERT_TRUE(startAndProcess(app));
    const auto sent = place.config.lastRequestTo("/api/config/getconfig.php");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "POST");
    const QString key = platform::PropertyList::readFile(platform::Paths::bundleDir() + "/deploy.plist")
                            .toMap()
                            .value("sign-key-3")
                            .toString();
    const QByteArray md5 =
        QCryptographicHash::hash(("1001" + QString() + "iphone" + key).toUtf8(), QCryptographicHash::Md5).toHex();
    EXPECT_EQ(QString::fromStdString(sent->body),
              "<request><productid>1001</productid><agentid>1001</agentid><platform>iphone</platform><md5>" +
                  QString::fromLatin1(md5) + "</md5></request>");
    // The configuration server checked the signature and answered with its settings.
    EXPECT_EQ(defaults().string("kefuCall"), QString("4006001234"));
    EXPECT_EQ(defaults().string("vipName"), QString("会员专区"));
    EXPECT_EQ(defaults().string("FINALKUOZHANURL"), place.configUrl);
}

TEST(ConfigurationTest, ABoundAccountWithAgentAdsSignsWithItsCertificateAndIsAccepted) {
    // The demo subscriber's certificate number is the one the server knows.
    const std::pair<const char*, bool> certificates[] = {{"C8001", true}, {"C9999", false}};
    for (const auto& [certificate, accepted] : certificates) {
        ShellPlace place;
        defaults().setString("LOGIN_USER_KEY", "13800138000");
        defaults().setString("LOGIN_USER_NUMBER", "8001");
        defaults().setString("CERT_NUM", certificate);
        defaults().setString("agentAd", "1");
        AppDelegate app;
        ASSERT_TRUE(startAndProcess(app)) << certificate;
        const auto sent = place.config.lastRequestTo("/api/config/getconfig.php");
        ASSERT_TRUE(sent);
        const QString key = platform::PropertyList::readFile(platform::Paths::bundleDir() + "/deploy.plist")
                                .toMap()
                                .value("sign-key-3")
                                .toString();
        const QByteArray md5 =
            QCryptographicHash::hash(("1001" + QString(certificate) + "iphone" + key).toUtf8(), QCryptographicHash::Md5)
                .toHex();
        EXPECT_NE(sent->body.find(md5.toStdString()), std::string::npos) << certificate;
        EXPECT_EQ(defaults().string("kefuCall"), accepted ? std::optional<QString>("4006001234") : std::nullopt)
            << certificate;
    }
}

TEST(ConfigurationTest, FullReplyWritesEveryKeyWithAmpersandsHandled) {
    ShellPlace place;
    defaults().setString("CONTENT", "earlier");
    place.config.scriptAlways("/api/config/getconfig.php", Reply::xml(kReply));
    AppDelegate app;
    bool located = false;
    ASSERT_TRUE(startAndProcess(app, &located));
    EXPECT_TRUE(located);
    const std::pair<const char*, std::optional<QString>> expected[] = {
        {"kefuCall", "4006001234"},
        {"vipName", "会员"},
        {"vipUrl", "http://v.example.com/vip?a=1&b=2"},  // "&" restored, cut at the next "@"
        {"UPDATEFILE", "1"},
        {"tuijianContent", "分享"},
        {"webAdd", "http://w.example.com/?x=1$y=2"},  // keeps "$"
        {"baoyueOrLiuliang", "0"},
        {"CONTENT", "earlier"},  // not a monthly package: left alone
        {"showScrollOrNot", "1"},
        {"agentAd", "0"},
        {"multiAgent", "2"},
        {"showMin", "1"},
        {"recStr", "1"},
        {"openFlow", "0"},
        {"rate", "0.1"},
        {"qrCodeStr", "http://q.example.com/?k=1$v=2"},
        {"changeFlow", "1"},
        {"FINALKUOZHANURL", place.configUrl},
    };
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(defaults().string(key), value) << key;
    }
    EXPECT_EQ(relays(), (QStringList{"1.1.1.1:8008", "2.2.2.2:8008", "3.3.3.3:8008"}));
}

TEST(ConfigurationTest, ElementVariationsTable) {
    struct Case {
        const char* what;
        QString reply;
        std::vector<std::pair<const char*, std::optional<QString>>> expected;
        std::optional<QStringList> relayList;  // nothing: the earlier file stays
    };
    const Case cases[] = {
        {"missing elements remove their keys",
         "<Root><rcode>0</rcode><phone>1</phone></Root>",
         {{"kefuCall", "1"},
          {"rate", std::nullopt},
          {"vipName", std::nullopt},
          {"vipUrl", std::nullopt},
          {"webAdd", std::nullopt},
          {"CONTENT", "earlier"}},
         std::nullopt},
        {"monthly package copies its text",
         "<Root><rcode>0</rcode><baoyue>1</baoyue><bycontent>每月30元</bycontent></Root>",
         {{"CONTENT", "每月30元"}, {"baoyueOrLiuliang", "1"}},
         std::nullopt},
        {"empty vip text empties both keys",
         "<Root><rcode>0</rcode><vipurl></vipurl><transitAddress></transitAddress></Root>",
         {{"vipName", ""}, {"vipUrl", ""}},
         std::nullopt},
        {"vip text without @ is all name",
         "<Root><rcode>0</rcode><vipurl>会员</vipurl><transitAddress>9.9.9.9:8008</transitAddress></Root>",
         {{"vipName", "会员"}, {"vipUrl", ""}},
         QStringList{"9.9.9.9:8008"}},
    };
    for (const Case& c : cases) {
        ShellPlace place;
        defaults().setString("CONTENT", "earlier");
        defaults().setString("rate", "0.5");
        defaults().setString("vipName", "old");
        defaults().setString("webAdd", "old");
        platform::PropertyList::writeFileAtomically(relayFile(), QVariantList{"earlier:1"});
        place.config.scriptAlways("/api/config/getconfig.php", Reply::xml(c.reply.toStdString()));
        AppDelegate app;
        bool located = false;
        ASSERT_TRUE(startAndProcess(app, &located)) << c.what;
        EXPECT_TRUE(located) << c.what;
        for (const auto& [key, value] : c.expected) {
            EXPECT_EQ(defaults().string(key), value) << c.what << " / " << key;
        }
        EXPECT_EQ(relays(), c.relayList.value_or(QStringList{"earlier:1"})) << c.what;
    }
}

TEST(ConfigurationTest, RepliesThatDoNotCountWriteNothing) {
    struct Case {
        const char* what;
        Reply reply;
        bool locationStarted;
    };
    const Case cases[] = {
        {"no rcode 0", Reply::xml("<Root><rcode>1</rcode><phone>666</phone></Root>"), true},
        {"empty", Reply::text(""), true},
        {"server error page", Reply::text("<html>500</html>", 500), true},
        {"rcode 0 but not XML", Reply::xml("<Root><rcode>0</rcode><phone>666</Root>"), false},
    };
    for (const Case& c : cases) {
        ShellPlace place;
        defaults().setString("kefuCall", "keep");
        platform::PropertyList::writeFileAtomically(relayFile(), QVariantList{"earlier:1"});
        place.config.scriptAlways("/api/config/getconfig.php", c.reply);
        AppDelegate app;
        bool located = !c.locationStarted;
        ASSERT_TRUE(startAndProcess(app, &located)) << c.what;
        EXPECT_EQ(located, c.locationStarted) << c.what;
        EXPECT_EQ(place.positions.activeProviders(), c.locationStarted ? 1 : 0) << c.what;
        EXPECT_EQ(defaults().string("kefuCall"), QString("keep")) << c.what;
        EXPECT_FALSE(defaults().contains("FINALKUOZHANURL")) << c.what;
        EXPECT_EQ(relays(), QStringList{"earlier:1"}) << c.what;
        EXPECT_TRUE(platform::ui::AlertView::visibleAlerts().isEmpty()) << c.what;
    }
}

TEST(ConfigurationTest, OneRetryThenTheTimeoutAlertOnce) {
    ShellPlace place;
    // A port nobody listens on: each attempt fails at once.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    place.setSoft("soft-exta-url", QString("http://127.0.0.1:%1/api/config/getconfig.php").arg(closedPort));
    AppDelegate app;
    QSignalSpy sent(&app, &AppDelegate::configurationRequestSent);
    app.didFinishLaunching();
    ASSERT_TRUE(waitFor([&] { return !platform::ui::AlertView::visibleAlerts().isEmpty(); }));
    ASSERT_TRUE(waitFor([&] { return !app.isConfigurationLoading(); }));
    ASSERT_EQ(sent.count(), 2);
    EXPECT_EQ(sent.at(0).at(0).toString(), "1");
    EXPECT_EQ(sent.at(1).at(0).toString(), "2");
    const auto alerts = platform::ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0]->title(), "提示");
    EXPECT_EQ(alerts[0]->message(), "网络连接超时");
    EXPECT_EQ(alerts[0]->buttonTitles(), QStringList{"确定"});
    EXPECT_EQ(alerts[0]->tag(), 200);
    alerts[0]->clickButtonAtIndex(0);
    EXPECT_TRUE(platform::ui::AlertView::visibleAlerts().isEmpty());
    EXPECT_EQ(sent.count(), 2);  // the button does nothing more
    EXPECT_EQ(place.positions.activeProviders(), 0);
}

TEST(ConfigurationTest, AGivenContextIsWhatTheStartAsksWithAndWritesTo) {
    ShellPlace place(processLoopbackAddress());
    TestBundle own;  // read by the context alone; the process keeps the place's bundle
    for (const char* key : {"soft-exta-url", "soft-ad-url"}) own.setSoft(key, place.soft(key));
    own.setSoft("soft-id", "2002");
    own.setDeploy("business-host", "no-such-host.invalid");
    own.setDeploy("business-fallback-ip", "10.9.8.7");
    TestServiceContext context(own.bundleDir());
    AppDelegate app;
    app.setServiceContext(context);
    QSignalSpy pictured(&app, &AppDelegate::launchDownloadFinished);
    ASSERT_TRUE(startAndProcess(app));
    ASSERT_TRUE(waitFor([&] { return pictured.count() == 1; })) << "the launch picture's download";

    const auto configuration = place.config.lastRequestTo("/api/config/getconfig.php");
    ASSERT_TRUE(configuration);
    EXPECT_NE(configuration->body.find("<productid>2002</productid>"), std::string::npos) << configuration->body;
    const auto ad = place.ad.lastRequestTo("/ad/getad.php");
    ASSERT_TRUE(ad);
    EXPECT_NE(ad->body.find("<productid>2002</productid>"), std::string::npos) << ad->body;

    // Everything the start learnt is in the context's store, nothing in the process's.
    const std::pair<const char*, std::optional<QString>> expected[] = {
        {"kefuCall", "4006001234"},
        {"FINALKUOZHANURL", place.configUrl},
        {"saveImgStatus", "1"},
        {"REQUSET_IP", "http://10.9.8.7:8008/api/user2.0"},
    };
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(context.settings().string(key), value) << key;
        EXPECT_EQ(defaults().string(key), std::nullopt) << key;
    }
    EXPECT_TRUE(context.diagnosticLines().contains("启动\n"));

    // A number bound in the context's store opens the main tab screen.
    context.settings().setString("LOGIN_USER_NUMBER", "8001");
    app.enterSoft();
    EXPECT_NE(app.viewController(), nullptr);
    EXPECT_EQ(app.window()->rootViewController(), app.viewController());
    EXPECT_TRUE(context.logLines().contains("======bandingSuccess=邦定成功，进入主界面====="));
}
