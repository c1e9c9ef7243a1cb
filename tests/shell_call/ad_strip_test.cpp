#include "CallPlace.h"

#include "localservice/ad/AdRoutes.h"
#include "platform/core/PropertyList.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/PageControl.h"
#include "shell/call/Common.h"

namespace {

// The ad server answers on port 8008 of an address of its own (the picture
// addresses always name port 8008); the bundle copy points at it.
constexpr char kAdHost[] = "127.0.0.109";

TEST(CallScreenAds, StripPagesForthAndBackEveryFiveSecondsAndStopsWithTheScreen) {
    CallPlace place;
    QTemporaryDir bundle;
    const QDir built(QStringLiteral(PHONE_BUNDLE_DIR));
    for (const QString& name : built.entryList(QDir::Files)) QFile::copy(built.filePath(name), bundle.filePath(name));
    QVariantMap soft = platform::PropertyList::readFile(bundle.filePath("soft.plist")).toMap();
    soft.insert("soft-ad-url", QStringLiteral("http://%1:8008/ad/getad.php").arg(kAdHost));
    platform::PropertyList::writeFileAtomically(bundle.filePath("soft.plist"), soft);
    platform::Paths::setBundleDir(bundle.path());
    platform::ui::ImageLoader::clearMemoryCache();

    localservice::HttpServer ad{"ad"};
    localservice::installAdRoutes(ad, localservice::Deployment{});
    if (!ad.start(kAdHost, 8008)) {
        platform::Paths::setBundleDir(QStringLiteral(PHONE_BUNDLE_DIR));
        GTEST_SKIP() << "port 8008 on " << kAdHost << " is taken";
    }

    Common::callWithNumber("13800138000", "张三", 0);
    CallViewController* screen = place.openScreen();
    ASSERT_NE(screen, nullptr);
    QPointer<CallViewController> alive(screen);
    EXPECT_TRUE(waitFor([&] { return screen->adPicturesShown() == 2; }));
    EXPECT_EQ(screen->adPageCount(), 2);
    EXPECT_EQ(screen->currentAdPage(), 0);
    const int pages[] = {1, 0, 1, 0};
    for (int expected : pages) {
        place.clock->advance(CallViewController::kAdPageMs);
        EXPECT_EQ(screen->currentAdPage(), expected);
    }
    screen->callBack();
    settle();
    EXPECT_FALSE(alive);
    place.clock->advance(60000);  // nothing of the closed screen runs any more
    EXPECT_EQ(place.clock->pendingCount(), 0);

    ad.stop();
    platform::Paths::setBundleDir(QStringLiteral(PHONE_BUNDLE_DIR));
}

}  // namespace

namespace {

TEST(CallScreenAds, AHugeAnnouncedCountIsBoundedAndTheIndicatorShowsTheBoundedPages) {
    CallPlace place;
    Common::callWithNumber("13800138000", "张三", 0);
    CallViewController* screen = place.openScreen();
    ASSERT_NE(screen, nullptr);
    screen->requestAdvSuccess("<root><ret><code>0</code><adtotal>2000000000</adtotal></ret></root>");
    EXPECT_EQ(screen->adPageCount(), CallViewController::kMaxAdPages);
    auto* dots = screen->view()->findChild<platform::ui::PageControl*>();
    ASSERT_NE(dots, nullptr);
    EXPECT_EQ(dots->numberOfPages(), CallViewController::kMaxAdPages);
    EXPECT_EQ(dots->currentPage(), 0);
    screen->callBack();
    settle();
}

}  // namespace
