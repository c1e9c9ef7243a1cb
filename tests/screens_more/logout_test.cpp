#include "MorePlace.h"

#include "localservice/config/ConfigRoutes.h"
#include "shell/account/BangDing_ViewControl.h"
#include "shell/app/AppDelegate.h"
#include "shell/tabs/TabScreens.h"
#include "shell/tabs/ViewController.h"

namespace {

// The application started with a bound account, on its main tab screen.
struct RunningApp {
    explicit RunningApp(MorePlace& place) : place(place) {
        localservice::installConfigRoutes(place.service, place.deployment);
        place.bundle.setSoft("soft-exta-url", place.base() + "/api/config/getconfig.php");
        app.didFinishLaunching();
        place.clock->advance(500);
        waitFor([] { return ViewController::sharedInstance() != nullptr; });
    }
    ~RunningApp() { TabScreens::clearMakers(); }

    MoreViewController* moreTab() {
        auto* tabs = ViewController::sharedInstance()->tabBarControllerOfScreen();
        for (auto* tab : tabs->viewControllers())
            if (auto* nav = qobject_cast<platform::ui::NavigationController*>(tab))
                if (auto* more = qobject_cast<MoreViewController*>(nav->viewControllers().value(0))) {
                    tabs->setSelectedIndex(tabs->viewControllers().indexOf(tab));
                    return more;
                }
        return nullptr;
    }

    MorePlace& place;
    AppDelegate app;
};

TEST(MoreTabLogout, StopsTheEngineOnlyWithAnAccountAndShowsTheBindingScreen) {
    for (bool fetched : {false, true}) {
        SCOPED_TRACE(fetched);
        MorePlace place;
        auto& defaults = platform::UserDefaults::standard();
        defaults.setString("LOGIN_USER_REPASS", "x");
        defaults.setString("vipName", "VIP");
        defaults.setString("CERT_NUM", "42");
        defaults.setString("DirectDial", "1");
        RunningApp running(place);
        ASSERT_TRUE(ViewController::sharedInstance());
        ViewController::sharedInstance()->setSipphone(fetched ? "8001" : "");
        auto* more = running.moreTab();
        ASSERT_TRUE(more);
        place.more = more;
        more->view();
        ASSERT_TRUE(place.tap("注销账号"));
        auto* alert = place.lastAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "确认");
        EXPECT_EQ(alert->message(), "确定要“注销账号”退出吗?");
        EXPECT_EQ(alert->buttonTitles(), QStringList({"退出", "取消"}));
        alert->clickButtonAtIndex(0);
        waitFor([] { return true; });

        EXPECT_EQ(place.engineStops, fetched ? 1 : 0);
        for (const char* key : {"LOGIN_USER_KEY", "LOGIN_USER_NUMBER", "LOGIN_USER_REPASS", "vipName"})
            EXPECT_FALSE(defaults.contains(key)) << key;
        EXPECT_EQ(defaults.string("CERT_NUM"), "42");
        EXPECT_EQ(defaults.string("DirectDial"), "1");
        auto* root = qobject_cast<platform::ui::NavigationController*>(running.app.window()->rootViewController());
        ASSERT_TRUE(root);
        EXPECT_TRUE(qobject_cast<BangDing_ViewControl*>(root->topViewController()));
    }
}

TEST(MoreTabLogout, CancelKeepsTheAccount) {
    MorePlace place;
    place.open();
    ASSERT_TRUE(place.tap("注销账号"));
    place.lastAlert()->clickButtonAtIndex(1);
    EXPECT_EQ(platform::UserDefaults::standard().string("LOGIN_USER_NUMBER"), "8001");
    EXPECT_EQ(place.engineStops, 0);
}

}  // namespace
