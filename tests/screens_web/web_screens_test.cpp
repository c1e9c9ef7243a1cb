#include "WebPlace.h"

#include "platform/ui/ActivityIndicator.h"
#include "tests/support/ScreenLook.h"

#include "platform/ui/TabBarController.h"
#include "platform/web/WebPage.h"
#include "screens/web/BaifangViewController.h"
#include "screens/web/VisitWebViewController.h"
#include "screens/web/WebViewController.h"
#include "services/state/DefaultsKeys.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <chrono>

using localservice::Reply;
using platform::web::LoadOutcome;
using platform::web::WebPage;

namespace {

void setVip(const QString& url) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString(keys::VipName, QStringLiteral("会员专区"));
    defaults.setString(keys::VipUrl, url);
}

void reappear(platform::ui::ViewControllerBase* container) {
    container->beginAppearance(false, false);
    container->endAppearance(false, false);
    container->beginAppearance(true, false);
    container->endAppearance(true, false);
}

void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Counts the loads of a screen's page that finished.
struct Finished {
    explicit Finished(WebPage* page) {
        QObject::connect(page, &WebPage::loadFinished, [this] { ++count; });
    }
    int count = 0;
};

// The page is shown and the indicator gone.
bool settled(VisitWebViewController* vip) {
    return !vip->webView()->isLoading() && (!vip->activity() || !vip->activity()->isAnimating());
}

TEST(VipTab, LoadsTheAddressWithThePositionEachTimeItAppears) {
    struct Case {
        int longitude, latitude;
        const char* jd;
        const char* wd;
    };
    const Case cases[] = {
        {0, 0, "0", "0"},                                  // before any position
        {116397128, 39916527, "116397128", "39916527"},    // Beijing
        {-73985130, -40712776, "-73985130", "-40712776"},  // west and south: signed
    };
    WebPlace place;
    setVip(place.address("/vip/index.html"));
    auto* vip = new VisitWebViewController;
    Finished done(vip->webView());
    auto* nav = place.show(vip);
    EXPECT_EQ(nav->titleLabel()->text(), QStringLiteral("会员专区"));
    EXPECT_EQ(nav->leftButton()->text(), QStringLiteral("返回"));
    EXPECT_EQ(nav->rightButton()->text(), QStringLiteral("刷新"));
    ASSERT_TRUE(waitFor([&] { return done.count == 1 && settled(vip); }));
    EXPECT_EQ(vip->webView()->view()->geometry(), vip->view()->rect());

    size_t expected = 1;
    for (const Case& c : cases) {
        services::GlobalVar::sharedInstance().setLonggitude(c.longitude);
        services::GlobalVar::sharedInstance().setLatitude(c.latitude);
        reappear(nav);
        ++expected;
        ASSERT_TRUE(waitFor([&] { return done.count == int(expected) && settled(vip); })) << c.jd;
        const auto request = place.site.lastRequestTo("/vip/index.html");
        EXPECT_EQ(request->target, "/vip/index.html?jd=" + std::string(c.jd) + "&wd=" + c.wd);
        EXPECT_EQ(vip->hud(), nullptr);
    }
    EXPECT_EQ(VisitWebViewController::addressFor("http://a/v", 5, -6), QStringLiteral("http://a/v?jd=5&wd=-6"));
}

TEST(VipTab, BackGoesOnePageBackOnlyWhenThereIsHistory) {
    WebPlace place;
    setVip(place.address("/vip/index.html"));
    auto* vip = new VisitWebViewController;
    Finished done(vip->webView());
    auto* nav = place.show(vip);
    ASSERT_TRUE(waitFor([&] { return done.count == 1 && settled(vip); }));
    vip->backAction();  // no history: nothing happens, the tab stays
    EXPECT_EQ(nav->topViewController(), vip);
    EXPECT_EQ(vip->webView()->url().path(), QStringLiteral("/vip/index.html"));
    EXPECT_FALSE(vip->webView()->isLoading());

    vip->webView()->loadAddress(place.address("/vip/privilege.html"));
    ASSERT_TRUE(waitFor([&] { return done.count == 2 && settled(vip); }));
    ASSERT_TRUE(vip->webView()->canGoBack());
    nav->leftButton()->click();
    ASSERT_TRUE(waitFor([&] { return vip->webView()->url().path() == QStringLiteral("/vip/index.html"); }));
    EXPECT_EQ(nav->topViewController(), vip);
}

TEST(VipTab, RefreshDuringASlowLoadStopsItAndLoadsAgain) {
    WebPlace place;
    setVip(place.address("/vip/index.html"));
    place.site.scriptNext("/vip/index.html", Reply::text("<p>slow</p>").after(std::chrono::seconds(20)));
    auto* vip = new VisitWebViewController;
    Finished done(vip->webView());
    auto* nav = place.show(vip);
    ASSERT_TRUE(waitFor([&] { return place.requestsTo("/vip/index.html") == 1; }));
    ASSERT_TRUE(vip->webView()->isLoading());
    nav->rightButton()->click();
    // The stopped load is a cancelled one: no overlay; the new one arrives and finishes.
    ASSERT_TRUE(
        waitFor([&] { return place.requestsTo("/vip/index.html") == 2 && done.count == 1 && settled(vip); }, 15000));
    EXPECT_EQ(vip->hud(), nullptr);
}

TEST(VipTab, AFailedLoadShowsTheOverlayUntilTheTabGoes) {
    struct Case {
        const char* name;
        QString url;
    };
    const Case cases[] = {
        {"refused", WebPlace::closedAddress("/vip/index.html")},
        {"not http", QStringLiteral("file:///etc/passwd")},
        {"script", QStringLiteral("javascript:alert(1)")},
    };
    for (const Case& c : cases) {
        WebPlace place;
        setVip(c.url);
        auto* vip = new VisitWebViewController;
        Finished done(vip->webView());
        auto* nav = place.show(vip);
        ASSERT_TRUE(waitFor([&] { return vip->hud() != nullptr; })) << c.name;
        EXPECT_EQ(vip->hud()->labelText(), QStringLiteral("网络异常"));
        EXPECT_TRUE(vip->hud()->isVisible());
        if (vip->webView()->url().scheme() != QLatin1String("http")) {
            EXPECT_NE(vip->webView()->url().scheme(), QStringLiteral("file")) << c.name;
        }
        nav->beginAppearance(false, false);
        nav->endAppearance(false, false);
        ASSERT_TRUE(waitFor([&] { return vip->hud() == nullptr && !vip->activity()->isAnimating(); })) << c.name;
    }
}

TEST(VipTab, ACancelledLoadIsIgnored) {
    WebPlace place;
    setVip(place.address("/vip/index.html"));
    place.site.scriptNext("/vip/index.html", Reply::text("<p>slow</p>").after(std::chrono::seconds(20)));
    auto* vip = new VisitWebViewController;
    Finished done(vip->webView());
    place.show(vip);
    ASSERT_TRUE(waitFor([&] { return place.requestsTo("/vip/index.html") == 1 && vip->webView()->isLoading(); }));
    int cancelled = 0;
    QObject::connect(vip->webView(), &WebPage::loadFailed, [&](int code, const QString&) {
        if (code == LoadOutcome::kCancelled) ++cancelled;
    });
    vip->webView()->stop();
    ASSERT_TRUE(waitFor([&] { return cancelled == 1; }));
    waitFor([] { return false; }, 200);
    EXPECT_EQ(vip->hud(), nullptr);
}

TEST(BannerPage, ToastsEveryFailureAndGoesBack) {
    WebPlace place;
    auto* home = new platform::ui::ViewControllerBase;
    auto* nav = place.show(home);

    auto* refused = new BaifangViewController(WebPlace::closedAddress("/offer/index.html"));
    nav->pushViewController(refused, false);
    EXPECT_FALSE(nav->isNavigationBarHidden());
    EXPECT_EQ(nav->leftButton()->text(), QStringLiteral("返回"));
    ASSERT_TRUE(waitFor([] { return platform::ui::Toast::shownTexts().size() == 1; }));
    EXPECT_EQ(platform::ui::Toast::shownTexts().first(), QStringLiteral("网络异常"));
    nav->leftButton()->click();
    EXPECT_EQ(nav->topViewController(), home);

    place.site.scriptNext("/offer/index.html", Reply::text("<p>slow</p>").after(std::chrono::seconds(20)));
    auto* slow = new BaifangViewController(place.address("/offer/index.html?from=banner&id=1"));
    nav->pushViewController(slow, false);
    ASSERT_TRUE(waitFor([&] { return place.requestsTo("/offer/index.html") == 1 && slow->webView()->isLoading(); }));
    slow->webView()->stop();  // a cancelled load is told too
    ASSERT_TRUE(waitFor([] { return platform::ui::Toast::shownTexts().size() == 2; }));

    auto* good = new BaifangViewController(place.address("/offer/index.html?from=banner&id=2"));
    nav->pushViewController(good, false);
    ASSERT_TRUE(waitFor([&] { return place.requestsTo("/offer/index.html") == 2 && !good->webView()->isLoading(); }));
    EXPECT_EQ(place.site.lastRequestTo("/offer/index.html")->target, "/offer/index.html?from=banner&id=2");
    EXPECT_EQ(platform::ui::Toast::shownTexts().size(), 2);
}

TEST(WebPageScreen, ContentBeatsTheAddressAndTheOverlayWaitsForTheFirstLoad) {
    WebPlace place;
    auto* withContent = new WebViewController(place.address("/offer/index.html"));
    withContent->setContent(QStringLiteral("<p>资费说明</p>"));
    place.show(withContent);
    ASSERT_NE(withContent->hud(), nullptr);
    EXPECT_EQ(withContent->hud()->labelText(), QStringLiteral("正在加载,请稍候..."));
    ASSERT_TRUE(waitFor([&] { return withContent->hud() == nullptr; }));
    EXPECT_EQ(place.requestsTo("/offer/index.html"), 0u);

    auto* withAddress = new WebViewController(place.address("/offer/index.html"));
    place.show(withAddress);
    ASSERT_TRUE(waitFor([&] { return withAddress->hud() == nullptr; }));
    EXPECT_EQ(place.requestsTo("/offer/index.html"), 1u);

    // No failure handler: a page that never loads keeps the overlay.
    auto* failing = new WebViewController(WebPlace::closedAddress("/"));
    place.show(failing);
    bool failed = false;
    QObject::connect(failing->webView(), &WebPage::loadFailed, [&] { failed = true; });
    ASSERT_TRUE(waitFor([&] { return failed; }));
    ASSERT_NE(failing->hud(), nullptr);
    EXPECT_TRUE(failing->hud()->isVisible());
}

TEST(WebPage, EngineErrorsMapToThePlatformCodes) {
    const std::pair<int, int> cases[] = {
        {-3, LoadOutcome::kCancelled},
        {-102, LoadOutcome::kCannotConnectToHost},
        {-105, LoadOutcome::kCannotFindHost},
        {-7, LoadOutcome::kTimedOut},
        {-118, LoadOutcome::kTimedOut},
        {-106, LoadOutcome::kNotConnectedToInternet},
        {-101, LoadOutcome::kConnectionLost},
        {-301, LoadOutcome::kUnsupportedUrl},
        {-201, -201},
        {0, LoadOutcome::kUnknown},
    };
    for (const auto& [engine, platformCode] : cases)
        EXPECT_EQ(LoadOutcome::codeForEngineError(engine), platformCode) << engine;

    for (const char* good : {"http://a.b/", "https://a.b/x?y=1", "HTTP://A.B"})
        EXPECT_TRUE(WebPage::isLoadableAddress(good)) << good;
    for (const char* bad :
         {"", "file:///etc/passwd", "javascript:alert(1)", "ftp://a.b/", "data:text/html,x", "http://", "a.b/c"})
        EXPECT_FALSE(WebPage::isLoadableAddress(bad)) << bad;
}

// How many pixels of the page's picture are darker than a light grey:
// the engine's own error page has a title and lines of text.
int darkPixels(const QImage& picture) {
    int dark = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) dark += qGray(picture.pixel(x, y)) < 160 ? 1 : 0;
    return dark;
}

QString shotsFolder() {
    const QString folder = qEnvironmentVariable("PHONE_SHOTS_DIR", QDir::temp().filePath("phone-shots"));
    QDir().mkpath(folder);
    return folder;
}

// The VIP tab as the main tab screen holds it: in a navigation stack, as a
// tab beside another one.
struct VipInTabs {
    WebPlace& place;
    VisitWebViewController* vip = new VisitWebViewController;
    platform::ui::NavigationController* nav = new platform::ui::NavigationController(vip);
    platform::ui::TabBarController* tabs = new platform::ui::TabBarController;

    explicit VipInTabs(WebPlace& p) : place(p) {
        place.window.resize(320, 480);
        tabs->setViewControllers({nav, new platform::ui::ViewControllerBase});
        place.window.setRootViewController(tabs);
    }
};

// The boxes over the VIP tab's page that a user sees.
int shownBoxes(VisitWebViewController* vip) {
    int shown = 0;
    for (auto* box : vip->view()->findChildren<platform::ui::ProgressOverlay*>()) shown += box->isVisible() ? 1 : 0;
    return shown;
}

// Counts the loads of a page that failed other than by being cancelled.
struct Failed {
    explicit Failed(WebPage* page) {
        QObject::connect(page, &WebPage::loadFailed, [this](int code, const QString&) {
            if (code != LoadOutcome::kCancelled) ++count;
        });
    }
    int count = 0;
};

WebPlace& droppingTheFirstLoad(WebPlace& place) {
    setVip(place.address("/vip/index.html"));
    place.site.scriptNext("/vip/index.html", Reply::dropped());
    return place;
}

// The VIP tab shown on a page whose first load the server drops.
struct VipAfterAFailedLoad {
    WebPlace place;
    VipInTabs shown{droppingTheFirstLoad(place)};
    VisitWebViewController* vip = shown.vip;
    Finished done{vip->webView()};
    Failed failed{vip->webView()};

    // The first load has failed and the page is still.
    bool failedOnce() {
        return waitFor([&] { return failed.count == 1 && !vip->webView()->isLoading(); });
    }
};

// Taps the page's link "查看会员特权" where the page draws it, through
// whatever widget the window has on top there; true when the page then
// asks for the link's page.
bool tapReachesThePage(WebPlace& place, VisitWebViewController* vip) {
    auto* view = qobject_cast<QWebEngineView*>(vip->webView()->view());
    if (!view) return false;
    QRectF link;
    bool measured = false;
    view->page()->runJavaScript(
        "(function(){var r=document.getElementById('more').getBoundingClientRect();"
        "return [r.left,r.top,r.width,r.height];})()",
        [&](const QVariant& box) {
            const QVariantList v = box.toList();
            if (v.size() == 4) link = QRectF(v[0].toDouble(), v[1].toDouble(), v[2].toDouble(), v[3].toDouble());
            measured = true;
        });
    if (!waitFor([&] { return measured; }) || link.isEmpty()) {
        ADD_FAILURE() << "the page's link was not measured";
        return false;
    }
    const QPoint onWindow = view->mapTo(&place.window, (link.center() * view->zoomFactor()).toPoint());
    const size_t before = place.requestsTo("/vip/privilege.html");
    // The engine's own process may not take input yet right after a load on a
    // busy machine: tap again, a bounded number of times. A box over the page
    // takes every tap, so none of them reaches it.
    for (int tap = 0; tap < 8; ++tap) {
        QWidget* hit = place.window.childAt(onWindow);
        if (!hit) return false;
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&place.window, onWindow));
        if (waitFor([&] { return place.requestsTo("/vip/privilege.html") > before; }, 1500)) return true;
    }
    ADD_FAILURE() << "no tap on the page's link reached the page's server";
    return false;
}

TEST(VipTab, ThePageFillsTheRoomDownToTheTabBarAndTurnsTheWheelOnEveryLoad) {
    WebPlace place;
    setVip(place.address("/vip/index.html"));
    VipInTabs shown(place);
    VisitWebViewController* vip = shown.vip;
    Finished done(vip->webView());
    ASSERT_TRUE(waitFor([&] { return done.count == 1 && settled(vip); }));
    QWidget* page = vip->webView()->view();
    const QRect onWindow(page->mapTo(&place.window, QPoint(0, 0)), page->size());
    QWidget* bar = shown.nav->titleLabel()->parentWidget();
    EXPECT_EQ(onWindow.top(), bar->mapTo(&place.window, QPoint(0, bar->height())).y());
    EXPECT_EQ(onWindow.bottom() + 1, shown.tabs->tabBar()->mapTo(&place.window, QPoint(0, 0)).y());
    EXPECT_EQ(onWindow.width(), 320);

    // Each "刷新" shows the wheel again while the page loads.
    for (int refresh = 0; refresh < 3; ++refresh) {
        place.site.scriptNext("/vip/index.html", Reply::text("<p>slow</p>").after(std::chrono::milliseconds(1500)));
        shown.nav->rightButton()->click();
        ASSERT_TRUE(waitFor([&] { return vip->webView()->isLoading(); })) << refresh;
        ASSERT_TRUE(vip->activity()->isAnimating()) << refresh;
        EXPECT_TRUE(vip->activity()->isVisible()) << refresh;
        if (refresh == 0) {
            waitFor([] { return false; }, 300);
            EXPECT_TRUE(place.window.grab().save(QDir(shotsFolder()).filePath("vip-tab-refreshing.png")));
        }
        ASSERT_TRUE(waitFor([&] { return done.count == refresh + 2 && settled(vip); })) << refresh;
        EXPECT_FALSE(vip->activity()->isVisible());
    }
}

TEST(VipTab, AFailedLoadLeavesAnEmptyPageUnderTheBox) {
    WebPlace place;
    setVip(WebPlace::closedAddress("/vip/index.html"));
    VipInTabs shown(place);
    VisitWebViewController* vip = shown.vip;
    ASSERT_TRUE(waitFor([&] { return vip->hud() != nullptr; }));
    waitFor([] { return false; }, 800);  // the page is painted by the engine's own process
    // Under the box, away from it: the page's own picture holds no text.
    QWidget* page = vip->webView()->view();
    const QImage picture = page->grab(QRect(0, 0, page->width(), 120)).toImage();
    EXPECT_LT(darkPixels(picture), 20);
    EXPECT_TRUE(place.window.grab().save(QDir(shotsFolder()).filePath("vip-tab-failed.png")));
}

TEST(VipTab, AFailedLoadLeavesOneBoxAndTheNextGoodLoadTakesItAway) {
    VipAfterAFailedLoad opened;
    auto& [place, shown, vip, done, failed] = opened;
    ASSERT_TRUE(opened.failedOnce());
    EXPECT_EQ(shownBoxes(vip), 1);
    EXPECT_EQ(vip->hud()->labelText(), QStringLiteral("网络异常"));
    EXPECT_FALSE(vip->activity()->isVisible()) << "the page's wheel turns on after the load failed";

    // "刷新" fails again: still one box, no wheel.
    place.site.scriptNext("/vip/index.html", Reply::dropped());
    shown.nav->rightButton()->click();
    ASSERT_TRUE(waitFor([&] { return failed.count == 2 && !vip->webView()->isLoading(); }));
    settle();
    EXPECT_EQ(shownBoxes(vip), 1);
    EXPECT_FALSE(vip->activity()->isVisible());

    // The service answers again: the page comes in full, uncovered, and takes taps.
    shown.nav->rightButton()->click();
    ASSERT_TRUE(waitFor([&] { return done.count >= 1 && settled(vip); }));
    settle();
    EXPECT_EQ(shownBoxes(vip), 0);
    EXPECT_EQ(vip->hud(), nullptr);
    EXPECT_FALSE(vip->activity()->isVisible());
    waitFor([] { return false; }, 800);  // the page is painted by the engine's own process
    EXPECT_TRUE(place.window.grab().save(QDir(shotsFolder()).filePath("vip-tab-fail-then-success.png")));
    EXPECT_TRUE(tapReachesThePage(place, vip));
}

TEST(VipTab, LeavingTheTabNeverLeavesABoxBehind) {
    struct Case {
        const char* name;
        bool pageBackBeforeLeaving;  // "刷新" brought the page back after the failure
    };
    const Case cases[] = {{"right after the failure", false}, {"after the page came back", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VipAfterAFailedLoad opened;
        auto& [place, shown, vip, done, failed] = opened;
        ASSERT_TRUE(opened.failedOnce());
        ASSERT_EQ(shownBoxes(vip), 1);
        if (c.pageBackBeforeLeaving) {
            shown.nav->rightButton()->click();
            ASSERT_TRUE(waitFor([&] { return done.count == 1 && settled(vip); }));
        }
        shown.tabs->setSelectedIndex(1);
        settle();
        EXPECT_EQ(vip->hud(), nullptr);
        // Back on the tab, the page loads again and nothing covers it.
        const int finishedBefore = done.count;
        shown.tabs->setSelectedIndex(0);
        ASSERT_TRUE(waitFor([&] { return done.count == finishedBefore + 1 && settled(vip); }));
        settle();
        EXPECT_EQ(shownBoxes(vip), 0);
        EXPECT_FALSE(vip->activity()->isVisible());
        EXPECT_TRUE(tapReachesThePage(place, vip));
    }
}

WebPlace& onTheVipPage(WebPlace& place) {
    setVip(place.address("/vip/index.html"));
    return place;
}

// The VIP tab on its page, whose link "查看会员特权" the server drops (every
// time: the engine asks once more when a kept connection closes unanswered).
struct VipAfterAFailedLink {
    WebPlace place;
    VipInTabs shown{onTheVipPage(place)};
    VisitWebViewController* vip = shown.vip;
    Finished done{vip->webView()};
    Failed failed{vip->webView()};

    // The page came in, its link was tapped and the link's load failed.
    bool linkFailed() {
        if (!waitFor([&] { return done.count == 1 && settled(vip); })) return false;
        waitFor([] { return false; }, 500);  // the page is painted by the engine's own process
        place.site.scriptAlways("/vip/privilege.html", Reply::dropped());
        return tapReachesThePage(place, vip) &&
               waitFor([&] { return failed.count == 1 && !vip->webView()->isLoading(); });
    }
};

// The shown "网络异常" box, or none.
platform::ui::ProgressOverlay* shownBox(VisitWebViewController* vip) {
    for (auto* box : vip->view()->findChildren<platform::ui::ProgressOverlay*>())
        if (box->isVisible()) return box;
    return nullptr;
}

// A turning wheel in the box: one is visible, or the box's picture moves.
::testing::AssertionResult boxIsStill(platform::ui::ProgressOverlay* box) {
    for (auto* wheel : box->findChildren<platform::ui::ActivityIndicator*>())
        if (wheel->isVisible()) return ::testing::AssertionFailure() << "a wheel is shown in the box";
    const QImage first = box->grab().toImage();
    waitFor([] { return false; }, 400);
    if (box->grab().toImage() != first) return ::testing::AssertionFailure() << "the box's picture moves";
    return ::testing::AssertionSuccess();
}

// The "网络异常" box tells a load has ended: nothing in it turns, whether
// the tab's page failed or a link tapped on it.
TEST(VipTab, TheErrorBoxShowsNoWheel) {
    {
        VipAfterAFailedLoad opened;
        ASSERT_TRUE(opened.failedOnce());
        settle();
        auto* box = shownBox(opened.vip);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->labelText(), QStringLiteral("网络异常"));
        EXPECT_TRUE(ScreenLook(&opened.place.window).textShown(QStringLiteral("网络异常")));
        EXPECT_TRUE(boxIsStill(box));
        EXPECT_TRUE(opened.place.window.grab().save(QDir(shotsFolder()).filePath("vip-tab-error-box.png")));
    }
    {
        VipAfterAFailedLink opened;
        ASSERT_TRUE(opened.linkFailed());
        settle();
        auto* box = shownBox(opened.vip);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(ScreenLook(&opened.place.window).textShown(QStringLiteral("网络异常")));
        EXPECT_TRUE(boxIsStill(box));
    }
}

// After a link on the VIP page fails, the page stays as it was, undimmed
// and taking taps; "返回" takes the box away and leaves the page; "刷新"
// loads the link that failed.
TEST(VipTab, AFailedLinkLeavesThePageUsable) {
    VipAfterAFailedLink opened;
    auto& [place, shown, vip, done, failed] = opened;
    ASSERT_TRUE(waitFor([&] { return done.count == 1 && settled(vip); }));
    waitFor([] { return false; }, 500);  // the page is painted by the engine's own process
    QWidget* page = vip->webView()->view();
    const QPoint corner = page->mapTo(&place.window, QPoint(page->width() - 4, page->height() - 4));
    const QString before = place.window.grab().toImage().pixelColor(corner).name();
    ASSERT_TRUE(opened.linkFailed());
    settle();
    ASSERT_EQ(shownBoxes(vip), 1);
    EXPECT_TRUE(place.window.grab().save(QDir(shotsFolder()).filePath("vip-tab-link-failed.png")));
    EXPECT_EQ(place.window.grab().toImage().pixelColor(corner).name(), before) << "the page is dimmed under the box";
    EXPECT_EQ(vip->webView()->url().path(), QStringLiteral("/vip/index.html"));

    // A tap on the link reaches the page under the box; it fails again.
    ASSERT_TRUE(tapReachesThePage(place, vip));
    ASSERT_TRUE(waitFor([&] { return failed.count == 2 && !vip->webView()->isLoading(); }));
    settle();
    EXPECT_EQ(shownBoxes(vip), 1);

    // "返回": the box goes, the page stays.
    shown.nav->leftButton()->click();
    settle();
    EXPECT_EQ(shownBoxes(vip), 0);
    EXPECT_EQ(vip->hud(), nullptr);
    EXPECT_EQ(vip->webView()->url().path(), QStringLiteral("/vip/index.html"));
    EXPECT_EQ(shown.nav->topViewController(), vip);

    // The link fails once more; "刷新" loads it, and its page comes in uncovered.
    ASSERT_TRUE(tapReachesThePage(place, vip));
    ASSERT_TRUE(waitFor([&] { return failed.count == 3 && !vip->webView()->isLoading(); }));
    place.site.clearScripts();
    const size_t asked = place.requestsTo("/vip/privilege.html");
    shown.nav->rightButton()->click();
    ASSERT_TRUE(waitFor(
        [&] { return place.requestsTo("/vip/privilege.html") == asked + 1 && done.count == 2 && settled(vip); }));
    settle();
    EXPECT_EQ(vip->webView()->url().path(), QStringLiteral("/vip/privilege.html"));
    EXPECT_EQ(shownBoxes(vip), 0);
}

TEST(BannerPage, FillsTheScreenAndAFailureLeavesAnEmptyPage) {
    WebPlace place;
    place.window.resize(320, 480);
    auto* home = new platform::ui::ViewControllerBase;
    auto* nav = place.show(home);
    auto* refused = new BaifangViewController(WebPlace::closedAddress("/offer/index.html"));
    nav->pushViewController(refused, false);
    ASSERT_TRUE(waitFor([] { return platform::ui::Toast::shownTexts().size() == 1; }));
    QWidget* page = refused->webView()->view();
    EXPECT_EQ(page->geometry(), refused->view()->rect());
    EXPECT_EQ(page->mapTo(&place.window, QPoint(0, page->height())).y(), place.window.height());
    waitFor([] { return false; }, 800);
    EXPECT_LT(darkPixels(page->grab(QRect(0, 0, page->width(), 120)).toImage()), 20);
    EXPECT_TRUE(place.window.grab().save(QDir(shotsFolder()).filePath("banner-page-failed.png")));
}

TEST(Screenshots, VipTabShowsTheLocalPage) {
    WebPlace place;
    setVip(place.address("/vip/index.html"));
    services::GlobalVar::sharedInstance().setLonggitude(116397128);
    services::GlobalVar::sharedInstance().setLatitude(39916527);
    auto* vip = new VisitWebViewController;
    Finished done(vip->webView());
    place.show(vip);
    ASSERT_TRUE(waitFor([&] { return done.count == 1 && settled(vip); }));
    waitFor([] { return false; }, 700);  // the page is painted by the engine's own process
    const QString folder = qEnvironmentVariable("PHONE_SHOTS_DIR", QDir::temp().filePath("phone-shots"));
    QDir().mkpath(folder);
    const QImage picture = place.window.grab().toImage();
    EXPECT_TRUE(picture.save(QDir(folder).filePath("vip-tab.png")));
}

}  // namespace
