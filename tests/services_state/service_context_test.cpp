// A signed request built on a context takes every common value from that
// context (its settings, its configuration, its network type), is signed
// with its constant, and leaves its timing line in its diagnostic log, as
// measured by its clock.
#include "localservice/business/BusinessRoutes.h"
#include "localservice/http/HttpServer.h"
#include "localservice/http/Md5.h"
#include "platform/core/HttpClient.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/ServiceContext.h"
#include "services/state/SignedRequest.h"
#include "tests/support/TestServiceContext.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

namespace {

QString fieldOf(const platform::HttpRequest& request, const QString& name) {
    for (const auto& [key, value] : request.fields)
        if (key == name) return value;
    return QStringLiteral("<absent>");
}

}  // namespace

TEST(ServiceContextTest, CommonFieldsComeFromTheContextGiven) {
    struct Case {
        const char* multiAgent;  // nullptr: not stored
        const char* network;
        const char* sentMultiAgent;
    };
    const Case cases[] = {{nullptr, "WIFI", "1"}, {"", "4G", "1"}, {"7", "无网络", "7"}};
    for (const Case& c : cases) {
        TestServiceContext services;
        auto& settings = services.settings();
        settings.setString(keys::RequsetIp, "http://10.0.0.9:8008/api/user2.0");
        settings.setString(keys::LoginUserKey, "13800138000");
        if (c.multiAgent) settings.setString(keys::MultiAgent, c.multiAgent);
        services.setNetworkType(QString::fromUtf8(c.network));
        const services::ServiceContext& context = services;
        const auto request = services::SignedRequest::business(context, "balance.php")
                                 .field("mobile", context.mobile())
                                 .signature({context.mobile(), context.softId()})
                                 .multiAgent()
                                 .apn()
                                 .version()
                                 .request();
        EXPECT_EQ(request.url, "http://10.0.0.9:8008/api/user2.0/balance.php");
        EXPECT_EQ(fieldOf(request, "multiAgent"), c.sentMultiAgent);
        EXPECT_EQ(fieldOf(request, "apn"), QString::fromUtf8(c.network));
        EXPECT_EQ(fieldOf(request, "version"), context.soft("soft-version").value_or("<none>"));
        const QString constant = context.deploy("sign-key-3").value_or(QString());
        ASSERT_FALSE(constant.isEmpty());
        EXPECT_EQ(fieldOf(request, "md5").toStdString(),
                  localservice::md5Hex(("13800138000" + context.softId() + constant).toStdString()));
    }
}

TEST(ServiceContextTest, ATimedSendLeavesItsLineInTheContextsLogMeasuredByItsClock) {
    TestServiceContext services;
    std::string error;
    const auto deployment = localservice::Deployment::load(PHONE_BUNDLE_DIR, &error);
    ASSERT_EQ(error, "");
    localservice::HttpServer server{"business"};
    localservice::installBusinessRoutes(server, deployment);
    ASSERT_TRUE(server.start("127.0.0.1", 0));
    services.settings().setString(keys::RequsetIp, QString::fromStdString(server.baseUrl()) + "/api/user2.0");
    services.settings().setString(keys::LoginUserKey, "13800138000");
    services.settings().setString(keys::LoginUserNumber, "8001");
    services.setNow(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    const services::ServiceContext& context = services;

    platform::HttpClient http;
    bool answered = false;
    services::SignedRequest::business(context, "balance.php")
        .field("mobile", context.mobile())
        .field("account", context.account())
        .field("softid", context.softId())
        .signature({context.mobile(), context.softId()})
        .sendTimed(http, "balance", [&](const platform::HttpResponse&) { answered = true; }, {});
    services.advanceMs(1234);  // the answer is read 1234 ms later by the context's clock
    ASSERT_TRUE(waitedFor("the balance answer", [&] { return answered; }));
    server.stop();

    const QStringList lines = services.diagnosticLines();
    ASSERT_EQ(lines.size(), 1);
    const QStringList fields = lines.first().trimmed().split('|');
    ASSERT_EQ(fields.size(), 8) << lines.first().toStdString();
    EXPECT_TRUE(fields[0].startsWith("2026-03-04 05:06:08  ")) << fields[0].toStdString();
    EXPECT_EQ(fields[2], "127.0.0.1");
    EXPECT_EQ(fields[3], "balance");
    EXPECT_EQ(fields[4], context.softId());
    EXPECT_EQ(fields[5], "WIFI");
    EXPECT_EQ(fields[6], "13800138000");
    EXPECT_EQ(fields[7], "1234");
}
