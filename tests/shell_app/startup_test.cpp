#include "platform/core/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/NavigationController.h"
#include "services/state/GlobalVar.h"
#include "shell/app/AppDelegate.h"
#include "shell/account/BangDing_ViewControl.h"
#include "shell/app/MainViewController.h"
#include "shell/tabs/ViewController.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QThreadPool>

#include "ShellPlace.h"

namespace {
platform::UserDefaults& defaults() {
    return platform::UserDefaults::standard();
}
}  // namespace

TEST(StartupTest, LaunchScreenHandsOverAfterHalfASecondToTheRightRoot) {
    struct Case {
        const char* what;
        std::optional<QString> accountNumber;
        bool expectMainTabs;
    };
    const Case cases[] = {
        {"no bound account", std::nullopt, false},
        {"bound account", QString("80012345"), true},
        {"any value counts, even empty", QString(""), true},
    };
    for (const Case& c : cases) {
        ShellPlace place;
        if (c.accountNumber) defaults().setString("LOGIN_USER_NUMBER", *c.accountNumber);
        AppDelegate app;
        EXPECT_TRUE(app.didFinishLaunching());
        EXPECT_TRUE(app.blnFirstOpenApp());
        auto* launch = qobject_cast<MainViewController*>(app.window()->rootViewController());
        ASSERT_NE(launch, nullptr) << c.what;
        EXPECT_EQ(app.window()->size(), QSize(320, 480));
        place.clock->advance(499);
        EXPECT_EQ(app.window()->rootViewController(), launch) << c.what;
        place.clock->advance(1);
        if (c.expectMainTabs) {
            EXPECT_NE(qobject_cast<ViewController*>(app.window()->rootViewController()), nullptr) << c.what;
            EXPECT_EQ(app.viewController(), app.window()->rootViewController());
        } else {
            auto* nav = qobject_cast<platform::ui::NavigationController*>(app.window()->rootViewController());
            ASSERT_NE(nav, nullptr) << c.what;
            EXPECT_EQ(app.loginNav(), nav);
            auto* binding = qobject_cast<BangDing_ViewControl*>(nav->topViewController());
            ASSERT_NE(binding, nullptr);
            EXPECT_EQ(binding->delegate(), static_cast<BandingDelegate*>(&app));
        }
        ASSERT_TRUE(waitFor([&] { return !app.isConfigurationLoading(); }));
    }
}

TEST(StartupTest, BindingThenLogoutReplaceTheRootEachTime) {
    ShellPlace place;
    AppDelegate app;
    app.didFinishLaunching();
    place.clock->advance(500);
    auto* nav = app.loginNav();
    ASSERT_NE(nav, nullptr);
    static_cast<BangDing_ViewControl*>(nav->topViewController())->delegate()->bandingSuccess();
    ViewController* main = app.viewController();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(app.window()->rootViewController(), main);
    EXPECT_EQ(ViewController::sharedInstance(), main);
    app.logout();
    EXPECT_NE(app.loginNav(), nav);
    EXPECT_EQ(app.window()->rootViewController(), app.loginNav());
    ASSERT_TRUE(waitFor([&] { return !app.isConfigurationLoading(); }));
}

TEST(StartupTest, BaseAddressStartsOnTheFallbackAndMovesToTheResolvedHost) {
    struct Case {
        const char* host;
        const char* expected;
    };
    const Case cases[] = {
        {"no-such-host.invalid", "http://10.9.8.7:8008/api/user2.0"},
        {"localhost", "http://127.0.0.1:8008/api/user2.0"},
        {"", "http://10.9.8.7:8008/api/user2.0"},
    };
    for (const Case& c : cases) {
        ShellPlace place;
        place.setDeploy("business-host", c.host);
        place.setDeploy("business-fallback-ip", "10.9.8.7");
        defaults().setString("REQUSET_IP", "http://stale:8008/api/user2.0");
        {
            AppDelegate app;
            app.initNet();
            // Written before initNet returns, so every later request has an address.
            const auto first = defaults().string("REQUSET_IP");
            EXPECT_TRUE(first == QString("http://10.9.8.7:8008/api/user2.0") || first == QString(c.expected)) << c.host;
        }  // the delegate waits for its lookup when it goes
        EXPECT_EQ(defaults().string("REQUSET_IP"), QString(c.expected)) << c.host;
        EXPECT_EQ(services::GlobalVar::sharedInstance().requestIp(), QString(c.expected));
    }
}

TEST(StartupTest, OnePositionAfterTheConfigurationInMillionthsCutTowardZero) {
    struct Case {
        double latitude, longitude;
        int expectedLatitude, expectedLongitude;
    };
    const Case cases[] = {
        {22.5, -0.0000015, 22500000, -1},
        {-33.8688197, 151.2092955, -33868819, 151209295},
        {0.0000009, -0.0000009, 0, 0},
    };
    for (const Case& c : cases) {
        ShellPlace place;
        AppDelegate app;
        QSignalSpy processed(&app, &AppDelegate::configurationProcessed);
        QSignalSpy stored(&app, &AppDelegate::positionStored);
        app.didFinishLaunching();
        EXPECT_EQ(place.positions.activeProviders(), 0);  // not before the reply
        ASSERT_TRUE(waitFor([&] { return processed.count() == 1; }));
        EXPECT_TRUE(processed.at(0).at(0).toBool());
        EXPECT_EQ(place.positions.activeProviders(), 1);
        place.positions.deliver(c.latitude, c.longitude);
        place.positions.deliver(1, 1);  // stopped after the first: ignored
        EXPECT_EQ(stored.count(), 1);
        EXPECT_EQ(services::GlobalVar::sharedInstance().latitude(), c.expectedLatitude);
        EXPECT_EQ(services::GlobalVar::sharedInstance().longgitude(), c.expectedLongitude);
        EXPECT_EQ(place.positions.activeProviders(), 0);
    }
}

TEST(StartupTest, BecomingActiveClosesWhatTheMainTabScreenPresents) {
    ShellPlace place;
    defaults().setString("LOGIN_USER_NUMBER", "80012345");
    AppDelegate app;
    app.didFinishLaunching();
    place.clock->advance(500);
    ViewController* main = app.viewController();
    ASSERT_NE(main, nullptr);
    int active = 0, resign = 0;
    app.setCallTimeMeasurement([&] { ++active; }, [&] { ++resign; });
    auto* inCall = new platform::ui::ViewControllerBase;
    main->presentViewController(inCall, true);
    ASSERT_EQ(main->presentedViewController(), inCall);
    platform::ui::AppLifecycle::instance().simulateResignActive();
    platform::ui::AppLifecycle::instance().simulateBecomeActive();
    EXPECT_EQ(main->presentedViewController(), nullptr);
    EXPECT_EQ(active, 1);
    EXPECT_EQ(resign, 1);
    ASSERT_TRUE(waitFor([&] { return !app.isConfigurationLoading(); }));
}
