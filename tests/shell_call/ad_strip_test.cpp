/*
 * Tests the in-call ad strip in two ways. The first test runs the local ad server on an address of
 * its own and points a copied bundle's soft.plist at it. It then opens a real call screen and
 * checks three things: the strip shows both pictures, it turns pages 1, 0, 1, 0 on each
 * AdPager::kTurnMs step, and it leaves nothing scheduled once the screen is gone. The second test
 * feeds ad replies straight into a CallAdStrip built on bare parts. It checks how many pages and
 * page dots each reply yields, and that a failed, empty or cut-off reply shows no strip at all.
 */
#include "CallPlace.h"

#include "localservice/ad/AdRoutes.h"
#include "platform/core/PropertyList.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/PageControl.h"
#include "services/net/HttpForAgent.h"
#include "shell/call/AdPager.h"
#include "shell/call/CallAdStrip.h"
#include "shell/call/Common.h"
#include "tests/support/ScreenCalling.h"

namespace {

// The ad server answers on port 8008 of an address of its own (the picture
// addresses always name port 8008); the bundle copy points at it.
constexpr char kAdHost[] = "127.0.0.109";

TEST(CallScreenAds, StripPagesForthAndBackEveryFiveSecondsAndStopsWithTheScreen) {
    CallPlace place;
    QTemporaryDir bundle;
    const QDir built(QStringLiteral(PHONE_BUNDLE_DIR));
    // The bundle is copied into a temporary folder so that editing soft.plist never touches the
    // built bundle that other tests read.
    for (const QString& name : built.entryList(QDir::Files)) QFile::copy(built.filePath(name), bundle.filePath(name));
    QVariantMap soft = platform::PropertyList::readFile(bundle.filePath("soft.plist")).toMap();
    soft.insert("soft-ad-url", QStringLiteral("http://%1:8008/ad/getad.php").arg(kAdHost));
    platform::PropertyList::writeFileAtomically(bundle.filePath("soft.plist"), soft);
    // The app now reads its bundle from the copy; every way out of the test must point it back at
    // PHONE_BUNDLE_DIR.
    platform::Paths::setBundleDir(bundle.path());
    // Starts from an empty picture cache so that the strip must load its pictures from this test's
    // server.
    platform::ui::ImageLoader::clearMemoryCache();

    localservice::HttpServer ad{"ad"};
    localservice::installAdRoutes(ad, localservice::Deployment{});
    // GTEST_SKIP returns from the test body, so the bundle directory is restored before skipping;
    // the restore at the end would not run.
    if (!ad.start(kAdHost, 8008)) {
        platform::Paths::setBundleDir(QStringLiteral(PHONE_BUNDLE_DIR));
        GTEST_SKIP() << "port 8008 on " << kAdHost << " is taken";
    }

    screenCalling().callWithNumber("13800138000", "张三", CallType::Direct);
    CallViewController* screen = place.openScreen();
    ASSERT_NE(screen, nullptr);
    // The QPointer turns null when the screen is deleted, so closing can be checked without
    // touching a deleted object.
    QPointer<CallViewController> alive(screen);
    CallAdStrip* strip = screen->adStrip();
    ASSERT_NE(strip, nullptr);
    // Pictures arrive over HTTP, so the count is polled instead of read once.
    EXPECT_TRUE(waitFor([&] { return strip->picturesShown() == 2; }));
    EXPECT_EQ(strip->pageCount(), 2);
    EXPECT_EQ(strip->currentPage(), 0);
    // With two pages the pager wraps: starting at 0, each turn toggles the page, giving 1, 0, 1,
    // 0.
    const int pages[] = {1, 0, 1, 0};
    for (int expected : pages) {
        place.clock->advance(AdPager::kTurnMs);
        EXPECT_EQ(strip->currentPage(), expected);
    }
    screen->callBack();
    settle();
    EXPECT_FALSE(alive);
    // A timer left by the closed screen or its strip would still be pending, or would fire, within
    // a minute; a count of zero shows that everything stopped with the screen.
    place.clock->advance(60000);  // nothing of the closed screen runs any more
    EXPECT_EQ(place.clock->pendingCount(), 0);

    ad.stop();
    platform::Paths::setBundleDir(QStringLiteral(PHONE_BUNDLE_DIR));
}

}  // namespace

namespace {

// The ad reply as the strip reads it, no screen around it.
TEST(CallAdStrip, ReplyTable) {
    // Each reply is paired with the number of pages the strip should take from it.
    struct Case {
        const char* reply;
        int pages;  // announced pages the strip takes; 0: no strip shown
    } cases[] = {
        {"<root><ret><code>0</code><adtotal>2</adtotal></ret></root>", 2},
        {"<root><ret><code>0</code><adtotal>2000000000</adtotal></ret></root>", AdPager::kMaxPages},
        {"<root><ret><code>1</code><adtotal>2</adtotal></ret></root>", 0},
        {"<root><ret><code>0</code><adtotal>0</adtotal></ret></root>", 0},
        {"<root><ret><code>0</code>", 0},  // unreadable
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // Each case gets its own manual clock, so a pager left over from one case cannot turn
        // pages in the next.
        platform::ui::ScopedManualScheduler clock;
        QWidget background;
        services::HttpForAgent ads;
        platform::ui::ImageLoader images;
        CallAdStrip strip(&background, ads, images, *clock);
        // The reply goes in directly, as if the ad request had just succeeded; no network is used.
        strip.requestAdvSuccess(c.reply);
        EXPECT_EQ(strip.pageCount(), c.pages);
        // The strip places its page dots under the widget it was given, so finding none means no
        // strip was shown.
        auto* dots = background.findChild<platform::ui::PageControl*>();
        if (c.pages == 0) {
            EXPECT_EQ(dots, nullptr);
            continue;
        }
        ASSERT_NE(dots, nullptr);
        EXPECT_EQ(dots->numberOfPages(), c.pages);
        EXPECT_EQ(dots->currentPage(), 0);
        // Stops the pager before the case's clock and strip go out of scope.
        strip.stop();
    }
}

}  // namespace
