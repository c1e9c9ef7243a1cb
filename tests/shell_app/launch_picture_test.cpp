#include "localservice/ad/AdRoutes.h"
#include "platform/core/Bundle.h"
#include "platform/core/UserDefaults.h"
#include "shell/app/AppDelegate.h"
#include "shell/app/MainViewController.h"

#include <QImage>
#include <QLabel>
#include <QSignalSpy>

#include "ShellPlace.h"
#include "tests/support/ProcessAddress.h"

using localservice::Reply;

namespace {

platform::UserDefaults& defaults() {
    return platform::UserDefaults::standard();
}

QImage shownPicture(AppDelegate& app) {
    auto* launch = qobject_cast<MainViewController*>(app.window()->rootViewController());
    if (!launch || launch->pictureView()->pixmap().isNull()) return {};
    return launch->pictureView()->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
}

QImage fileImage(const QString& path) {
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

QImage bytesImage(const std::string& bytes) {
    return QImage::fromData(QByteArray::fromStdString(bytes)).convertToFormat(QImage::Format_RGB32);
}

constexpr char kAdPath[] = "/ad/getad.php";
constexpr char kPicturePath[] = "/adpic/launch.png";

}  // namespace

TEST(LaunchPictureTest, StoredOnceShownFromTheNextStartAndNeverFetchedAgain) {
    ShellPlace place(processLoopbackAddress());
    {
        AppDelegate app;
        QSignalSpy finished(&app, &AppDelegate::launchDownloadFinished);
        app.didFinishLaunching();
        EXPECT_EQ(shownPicture(app), fileImage(platform::Paths::pathForResource("Main", "png")));
        ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }));
        EXPECT_TRUE(finished.at(0).at(0).toBool());
        // Asked before any login: type 3, no certificate, no number.
        const auto asked = place.ad.lastRequestTo(kAdPath);
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->body,
                  "<root><adtype>3</adtype><cert></cert><productid>1001</productid><platform>iphone</platform>"
                  "<mobile>(null)</mobile></root>");
        EXPECT_EQ(defaults().string("saveImgStatus"), QString("1"));
        EXPECT_EQ(defaults().data("launchData"),
                  QByteArray::fromStdString(localservice::AdRoutes::picture("launch.png")));
        EXPECT_EQ(shownPicture(app), fileImage(platform::Paths::pathForResource("Main", "png")));  // not this launch
        ASSERT_TRUE(waitFor([&] { return !app.isConfigurationLoading(); }));
    }
    {
        AppDelegate app;
        app.didFinishLaunching();
        EXPECT_EQ(shownPicture(app), bytesImage(localservice::AdRoutes::picture("launch.png")));
        ASSERT_TRUE(waitFor([&] { return place.ad.requestsTo(kAdPath).size() == 2; }));
        ASSERT_TRUE(waitFor([&] { return !app.adClient()->isLoading() && !app.isConfigurationLoading(); }));
    }
    EXPECT_EQ(place.ad.requestsTo(kPicturePath).size(), 1u);
}

TEST(LaunchPictureTest, ErrorPagesAndFailedRepliesStoreNothing) {
    struct Case {
        const char* what;
        std::optional<Reply> adReply;
        std::optional<Reply> pictureReply;
        bool expectDownload;
    };
    const Case cases[] = {
        {"404 page", std::nullopt, Reply::text("<html>Not Found</html>", 404), true},
        {"200 page that is not a picture", std::nullopt, Reply::text("<html>请先登录</html>", 200), true},
        {"picture with a server error status", std::nullopt,
         Reply::text(localservice::AdRoutes::picture("launch.png"), 500), true},
        {"ad reply code 1", Reply::xml("<root><ret><code>1</code><adtotal>0</adtotal></ret></root>"), std::nullopt,
         false},
        {"ad reply not XML", Reply::xml("<root><ret>"), std::nullopt, false},
    };
    for (const Case& c : cases) {
        ShellPlace place(processLoopbackAddress());
        if (c.adReply) place.ad.scriptAlways(kAdPath, *c.adReply);
        if (c.pictureReply) place.ad.scriptAlways(kPicturePath, *c.pictureReply);
        AppDelegate app;
        QSignalSpy finished(&app, &AppDelegate::launchDownloadFinished);
        app.didFinishLaunching();
        if (c.expectDownload) {
            ASSERT_TRUE(waitFor([&] { return finished.count() == 1; })) << c.what;
            EXPECT_FALSE(finished.at(0).at(0).toBool()) << c.what;
        } else {
            ASSERT_TRUE(waitFor([&] { return place.ad.requestsTo(kAdPath).size() == 1; })) << c.what;
            ASSERT_TRUE(waitFor([&] { return !app.adClient()->isLoading(); })) << c.what;
            EXPECT_EQ(finished.count(), 0) << c.what;
            EXPECT_TRUE(place.ad.requestsTo(kPicturePath).empty()) << c.what;
        }
        EXPECT_FALSE(defaults().contains("saveImgStatus")) << c.what;
        EXPECT_FALSE(defaults().contains("launchData")) << c.what;
        ASSERT_TRUE(waitFor([&] { return !app.isConfigurationLoading(); }));
    }
}

TEST(LaunchPictureTest, NoDownloadOnceAPictureIsStored) {
    ShellPlace place(processLoopbackAddress());
    defaults().setString("saveImgStatus", "1");
    defaults().setData("launchData", QByteArray("not a picture"));
    AppDelegate app;
    app.didFinishLaunching();
    // Stored bytes that are not a picture show no picture, and nothing breaks.
    EXPECT_TRUE(shownPicture(app).isNull());
    ASSERT_TRUE(waitFor([&] { return place.ad.requestsTo(kAdPath).size() == 1; }));
    ASSERT_TRUE(waitFor([&] { return !app.adClient()->isLoading() && !app.isConfigurationLoading(); }));
    EXPECT_TRUE(place.ad.requestsTo(kPicturePath).empty());
}

TEST(LaunchScreenTest, VersionLabelAndDownloadAddressProbe) {
    ShellPlace place;
    place.config.route("/probe-ok", [](const localservice::RecordedRequest&) { return Reply::text("ok"); });
    place.config.route("/probe-no", [](const localservice::RecordedRequest&) { return Reply::text("no"); });
    AppDelegate app;
    app.didFinishLaunching();
    auto* launch = qobject_cast<MainViewController*>(app.window()->rootViewController());
    ASSERT_NE(launch, nullptr);
    EXPECT_EQ(launch->versionLabel()->text(), "版本号 " + platform::Bundle::version());
    EXPECT_EQ(launch->versionLabel()->geometry(), QRect(120, 340, 80, 50));
    EXPECT_FALSE(launch->versionLabel()->isEnabled());

    const QString base = QString::fromStdString(place.config.baseUrl());
    launch->checkDownloadAddress(base + "/probe-no");
    ASSERT_TRUE(waitFor([&] { return place.config.requestsTo("/probe-no").size() == 1; }));
    // The first probe's answer may still be on its way: it must neither
    // count nor cut the second probe short.
    launch->checkDownloadAddress(base + "/probe-ok");
    ASSERT_TRUE(waitFor([&] { return defaults().contains("downloadAddress"); }));
    EXPECT_EQ(defaults().string("downloadAddress"), platform::Bundle::soft("soft-update-url"));
    ASSERT_TRUE(waitFor([&] { return !app.isConfigurationLoading(); }));
}
