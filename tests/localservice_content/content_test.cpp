/*
 * Checks three route sets of the local service against their reply builders. The update check
 * offers a download link to an older or empty version but not to the deployed one. Each listed ad
 * type points at a picture that decodes as an image. The demo config reply carries every named
 * setting after its result code.
 */
#include "localservice/ad/AdRoutes.h"
#include "localservice/config/ConfigRoutes.h"
#include "localservice/update/UpdateRoutes.h"

#include <QByteArray>
#include <QImage>
#include <gtest/gtest.h>

using namespace localservice;

TEST(UpdateRoutesTest, OffersTheNewerVersionOnlyToOlderOnes) {
    Deployment deployment;
    deployment.soft["soft-version"] = "1.0.0";
    deployment.soft["soft-update-url"] = "http://127.0.0.1:8008/update/check.php";
    const UpdateRoutes routes(deployment);
    struct Case {
        const char* version;
        bool offered;
    };
    // An empty version is treated like an older one and is offered the update too; the reply's
    // code element is 0 exactly when an offer is made.
    for (const Case c : {Case{"1.0.0", false}, Case{"0.9.1", true}, Case{"", true}}) {
        const std::string reply = routes.replyFor(c.version, "127.0.0.5:8008");
        EXPECT_EQ(reply.find("<code>0</code>") != std::string::npos, c.offered) << c.version;
        if (c.offered) {
            const auto start = reply.find("<url>") + 5;
            EXPECT_EQ(reply.substr(start, reply.find("</url>") - start), "http://127.0.0.5:8008/download/index.html");
        }
    }

    HttpServer server("update");
    // Installing registers both the check script path and the download page on the one server.
    routes.install(server);
    ASSERT_TRUE(server.start("127.0.0.1", 0));
    EXPECT_TRUE(server.hasRoute("/update/check.php"));
    EXPECT_TRUE(server.hasRoute("/download/index.html"));
    server.stop();
}

TEST(AdRoutesTest, EveryAdTypeNamesPicturesTheServerCanDraw) {
    for (const char* type : {"3", "9", "1"}) {
        const std::string reply = AdRoutes::replyFor(type);
        EXPECT_NE(reply.find("<code>0</code>"), std::string::npos) << type;
        const std::string item = AdRoutes::elementText(reply, "url0");
        const auto at = item.find("adpic/");
        ASSERT_NE(at, std::string::npos) << type;
        // Cuts the file name from just after "adpic/" through the end of ".png": for an item
        // holding .../adpic/a1.png, the start is at+6 and the length runs through ".png", giving
        // a1.png.
        const std::string name = item.substr(at + 6, item.find(".png", at) + 4 - at - 6);
        const QImage picture = QImage::fromData(QByteArray::fromStdString(AdRoutes::picture(name)));
        EXPECT_FALSE(picture.isNull()) << name;
    }
    // Type 7 is answered with code 1, and a name that climbs out of the picture directory yields
    // no bytes.
    EXPECT_NE(AdRoutes::replyFor("7").find("<code>1</code>"), std::string::npos);
    EXPECT_TRUE(AdRoutes::picture("../secret").empty());
    const QImage launch = QImage::fromData(QByteArray::fromStdString(AdRoutes::picture("launch.png")));
    EXPECT_EQ(launch.size(), QSize(320, 480));
}

TEST(ConfigRoutesTest, DemoReplyCarriesEverySettingAfterTheCode) {
    const std::string reply = ConfigRoutes::replyDocument(ConfigRoutes::demoSettings("127.0.0.9:8008"));
    EXPECT_NE(reply.find("<Root><rcode>0</rcode>"), std::string::npos);
    for (const char* name :
         {"phone", "vipurl", "uploadlog", "share", "officeweb", "baoyue", "bycontent", "subtitle", "agentAd",
          "multiAgent", "showMin", "recharge", "openFlow", "rate", "qrcode", "changeFlow", "transitAddress"}) {
        EXPECT_NE(reply.find(std::string("<") + name + ">"), std::string::npos) << name;
    }
    EXPECT_NE(reply.find("127.0.0.9:8008|"), std::string::npos);
}
