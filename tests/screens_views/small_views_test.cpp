/*
 * Tests three small views against a demo web site on port 8008 of the process's loopback address:
 * the dimmed QR card, the two-page picture banner and bar buttons built from pictures. Each test
 * first builds a ViewsPlace, which installs a bundle whose ad address points at that site, empties
 * the image loader's memory cache and starts the server. Its destructor stops the server. The
 * tests wait for background fetches, then check geometry, request counts and page arithmetic. The
 * first test also saves a screenshot.
 */
#include "localservice/http/HttpServer.h"
#include "localservice/web/WebSiteRoutes.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PagingScrollView.h"
#include "screens/views/BarButtonFactory.h"
#include "screens/views/BarnnerView.h"
#include "screens/views/QrCodeView.h"
#include "services/state/DefaultsKeys.h"

#include "tests/support/ProcessAddress.h"
#include "tests/support/TestBundle.h"
#include "tests/support/WaitFor.h"

#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The demo site on port 8008 of the process's own loopback address (the ad
// pictures live on that port), a bundle whose ad server is there.
struct ViewsPlace {
    TestBundle bundle;
    localservice::HttpServer site{"site"};
    std::string address = processLoopbackAddress();

    ViewsPlace() {
        bundle.setSoft("soft-ad-url",
                       QStringLiteral("http://%1:8008/ad/getad.php").arg(QString::fromStdString(address)));
        bundle.install();
        // With the memory cache empty, each test's pictures have to come from this site, so the
        // request counts the tests check come from this test alone.
        platform::ui::ImageLoader::clearMemoryCache();
        localservice::installWebSiteRoutes(site, localservice::Deployment::load(bundle.bundleDir().toStdString()));
        // A failed bind is reported with the address but does not stop the test.
        EXPECT_TRUE(site.start(address, 8008)) << "port 8008 on " << address;
    }
    ~ViewsPlace() { site.stop(); }
    QString url(const QString& path) const {
        return QStringLiteral("http://%1:8008%2").arg(QString::fromStdString(address), path);
    }
};

TEST(QrCodeView, TheCardDimsTheScreenAndShowsThePictureOnceItArrives) {
    ViewsPlace place;
    // The card reads its picture address from user defaults when it is built, so the address is
    // set first.
    platform::UserDefaults::standard().setString(keys::QrCodeStr, place.url("/adpic/qrcode.png"));
    QWidget screen;
    screen.resize(320, 480);
    auto* card = new QrCodeView(screen.rect(), &screen);
    EXPECT_EQ(card->geometry(), QRect(0, 0, 320, 480));
    auto* opacity = qobject_cast<QGraphicsOpacityEffect*>(card->graphicsEffect());
    ASSERT_NE(opacity, nullptr);
    EXPECT_DOUBLE_EQ(opacity->opacity(), 0.8);
    EXPECT_EQ(card->qrCodeView(), nullptr);  // not yet: the fetch runs in the background
    ASSERT_TRUE(waitFor([&] { return card->qrCodeView() != nullptr; }));
    // The picture is centred across the card: (320 − 120) / 2 = 100.
    EXPECT_EQ(card->qrCodeView()->geometry(), QRect(100, 120, 120, 120));
    EXPECT_FALSE(card->qrCodeView()->pixmap().isNull());
    EXPECT_EQ(place.site.requestsTo("/adpic/qrcode.png").size(), 1u);

    auto* banner = new BarnnerView(&screen);
    banner->setGeometry(0, 300, 320, 127);
    banner->initData();
    // Putting the banner below the card makes the screenshot show the dimmed card over it.
    banner->lower();
    ASSERT_TRUE(waitFor([&] { return banner->arrivedPictures() == 2; }));
    // PHONE_SHOTS_DIR picks the screenshot folder; otherwise it is phone-shots under the temporary
    // folder.
    const QString folder = qEnvironmentVariable("PHONE_SHOTS_DIR", QDir::temp().filePath("phone-shots"));
    QDir().mkpath(folder);
    EXPECT_TRUE(screen.grab().toImage().save(QDir(folder).filePath("qr-card.png")));
}

TEST(QrCodeView, AnAddressThatGivesNothingLeavesTheCardEmpty) {
    ViewsPlace place;
    // A missing picture, an HTML page instead of a picture, a non-http scheme and no address: none
    // of them should produce a picture view.
    const QString addresses[] = {place.url("/adpic/none.png"), place.url("/vip/index.html"),
                                 QStringLiteral("file:///etc/passwd"), QString()};
    for (const QString& address : addresses) {
        platform::UserDefaults::standard().setString(keys::QrCodeStr, address);
        QWidget screen;
        auto* card = new QrCodeView(QRect(0, 0, 320, 480), &screen);
        // The condition is never true, so this only lets events run for 300 ms, giving any fetch
        // time to end.
        waitFor([] { return false; }, 300);
        EXPECT_EQ(card->qrCodeView(), nullptr) << address.toStdString();
    }
    // Only the first address reaches this path, and it asks just once.
    EXPECT_EQ(place.site.requestsTo("/adpic/none.png").size(), 1u);
    // The plain card neither dims nor fetches.
    QrCodeView plain;
    EXPECT_EQ(plain.graphicsEffect(), nullptr);
}

TEST(BarnnerView, HeightsPagesAndPictures) {
    ViewsPlace place;
    struct Case {
        int screenHeight, bannerHeight, dotsTop;
    };
    // The banner grows as much as the screen: 568 − 480 = 88 = 215 − 127. The dots sit 50 above
    // the bottom: 127 − 50 = 77.
    for (const Case& c : {Case{480, 127, 77}, Case{568, 215, 165}}) {
        BarnnerView banner;
        banner.initData(QSize(320, c.screenHeight));
        EXPECT_EQ(banner.bgScroll()->geometry(), QRect(0, 0, 320, c.bannerHeight));
        // Two pages of 320 make content 640 wide.
        EXPECT_EQ(banner.bgScroll()->contentSize(), QSize(640, c.bannerHeight));
        EXPECT_EQ(banner.pageCtrl()->geometry(), QRect(75, c.dotsTop, 150, 30));
        EXPECT_EQ(banner.pageCtrl()->numberOfPages(), 2);
        ASSERT_TRUE(waitFor([&] { return banner.arrivedPictures() == 2; }));
    }
    // Offsets in page widths round to the nearest page, and half goes up: 0.4 → 0, 0.5 → 1, 1.6 →
    // 2.
    const std::pair<double, int> offsets[] = {{1.6, 2}, {0.4, 0}, {0.5, 1}, {1.0, 1}, {0.0, 0}};
    for (const auto& [widths, page] : offsets) EXPECT_EQ(BarnnerView::pageForOffset(widths * 320, 320), page) << widths;

    BarnnerView banner;
    banner.resize(320, 127);
    banner.initData(QSize(320, 480));
    banner.pageCtrl_click(1);
    // Ending the animation at once puts the offset at page 1 × 320.
    banner.bgScroll()->finishAnimation();
    EXPECT_EQ(banner.bgScroll()->contentOffsetX(), 320);
    // Ending a drag sets the dots' page from the scroll offset.
    banner.scrollViewDidEndDragging();
    EXPECT_EQ(banner.pageCtrl()->currentPage(), 1);
}

TEST(BarButtonFactory, ThePictureGivesTheBounds) {
    QTemporaryDir dir;
    const QString picture = QDir(dir.path()).filePath("back.png");
    // The button's bounds come from this 30×44 picture.
    QImage(30, 44, QImage::Format_ARGB32).save(picture);
    int taps = 0;
    QPushButton* item = BarButtonFactory::itemWithIcon(picture, picture, [&] { ++taps; });
    EXPECT_EQ(item->geometry(), QRect(0, 0, 30, 44));
    item->click();
    EXPECT_EQ(taps, 1);
    delete item;

    // With no picture, the button has zero size.
    QPushButton* missing = BarButtonFactory::itemWithIcon("no-such-picture", "", {});
    EXPECT_EQ(missing->size(), QSize(0, 0));
    delete missing;

    QPushButton* titled = BarButtonFactory::itemWithTitle(QStringLiteral("完成"), picture, picture, [&] { ++taps; });
    // A titled button is 50×30 whatever its picture's size.
    EXPECT_EQ(titled->geometry(), QRect(0, 0, 50, 30));
    EXPECT_EQ(titled->text(), QStringLiteral("完成"));
    titled->click();
    EXPECT_EQ(taps, 2);
    delete titled;
}

}  // namespace
