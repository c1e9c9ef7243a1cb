#include "engine/app/pjsua_app_callback.h"
#include "localservice/ad/AdRoutes.h"
#include "localservice/business/BusinessRoutes.h"
#include "localservice/config/ConfigRoutes.h"
#include "localservice/http/HttpServer.h"
#include "localservice/sip/SipTestService.h"
#include "localservice/sipapi/SipApiRoutes.h"
#include "localservice/update/UpdateRoutes.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/DelayScheduler.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Toast.h"
#include "services/state/GlobalVar.h"
#include "shell/account/BangDing_ViewControl.h"
#include "shell/app/AppDelegate.h"
#include "program/assembly/MainTabsAssembly.h"
#include "program/engine/EngineAssembly.h"
#include "program/assembly/MainTabsParts.h"
#include "services/state/ProcessSources.h"
#include "shell/dialpad/KeyboardView.h"
#include "shell/dialpad/KeyboardViewController.h"
#include "shell/history/CallRecordListViewController.h"
#include "services/db/BrevinDAO.h"
#include "shell/tabs/TabScreens.h"
#include "shell/tabs/ViewController.h"

#include <QLineEdit>
#include <QToolButton>
#include <QTest>

#include "E2EPlace.h"
#include "tests/support/ScreenCalling.h"

namespace {

// Keeps a picture of the window for a person to look at.
void keepPicture(platform::ui::Window* window, const QString& name) {
    const QString dir = qEnvironmentVariable("PHONE_TEST_SCREENSHOTS", QDir::tempPath());
    EXPECT_TRUE(window->grab().save(QDir(dir).filePath(name))) << name.toStdString();
}

// The text of the visible toast stacked above the window's root screen, if any
// (a widget's children are stacked in the order of its list).
QString topmostVisibleToast(platform::ui::Window* window) {
    const QObjectList children = window->children();
    const qsizetype root = children.indexOf(window->rootViewController()->view());
    for (qsizetype i = root + 1; i < children.size(); ++i)
        if (auto* toast = qobject_cast<platform::ui::Toast*>(children[i]); toast && toast->isVisible())
            return toast->text();
    return {};
}

}  // namespace

// The demo user types the number and password into the binding screen; the
// main tab screen follows, fetches the SIP account and the engine registers
// with the service's SIP server in the scrambled form.
TEST(EndToEndTest, DemoUserBindsAndTheEngineRegisters) {
    E2EPlace place;
    const std::string host = place.host.toStdString();
    platform::Paths::setBundleDir(place.bundleDir());
    platform::Paths::setDataDir(place.dataDir());
    platform::UserDefaults::standard().reload();
    platform::ui::ScopedManualScheduler clock;

    const auto deployment = localservice::Deployment::load(place.bundleDir().toStdString());
    auto accounts = std::make_shared<localservice::AccountBook>();
    localservice::HttpServer port8008("8008");
    localservice::HttpServer port8881("8881");
    localservice::installBusinessRoutes(port8008, deployment, accounts);
    localservice::installConfigRoutes(port8008, deployment);
    localservice::installAdRoutes(port8008, deployment);
    localservice::installUpdateRoutes(port8008, deployment);
    sipservice::SipTestService sip({host, 5060, host, 300});
    sip.addAccount(accounts->get().sipUser, accounts->get().sipPassword);
    localservice::installSipApiRoutes(port8881, deployment, accounts, host, 5060);
    ASSERT_TRUE(port8008.start(host, 8008));
    ASSERT_TRUE(port8881.start(host, 8881));
    ASSERT_TRUE(sip.start());

    // The program's own wiring: its context, the real engine.
    const services::ServiceContext context(services::processSources());
    MainTabsParts parts(context, EngineAssembly::make(), BrevinDAO::sharedInstance());
    MainTabsAssembly::install(parts);
    {
        AppDelegate app;
        app.setServiceContext(context);
        app.setMainTabsMaker([&parts] { return parts.makeMainTabs(); });
        app.didFinishLaunching();
        clock->advance(500);
        // The configuration names a VIP page, which the main tabs show.
        ASSERT_TRUE(waitFor([] { return platform::UserDefaults::standard().contains("vipName"); }));
        auto* nav = app.loginNav();
        ASSERT_NE(nav, nullptr);
        auto* binding = qobject_cast<BangDing_ViewControl*>(nav->topViewController());
        ASSERT_NE(binding, nullptr);
        QTest::keyClicks(binding->usernameField(), "13800138000");
        QTest::keyClicks(binding->passwordField(), "123456");
        QTest::keyClicks(binding->repasswordField(), "123456");
        keepPicture(app.window(), "h8-binding-screen.png");
        binding->navigationItem().right.action();

        ASSERT_TRUE(waitFor([&] { return app.viewController() != nullptr; }));
        ViewController* main = app.viewController();
        EXPECT_EQ(app.window()->rootViewController(), main);
        QCoreApplication::processEvents();
        // The binding screen is gone; its "登录成功" is still seen, above the new root.
        EXPECT_TRUE(topmostVisibleToast(app.window()) == QStringLiteral("登录成功"));
        EXPECT_EQ(platform::UserDefaults::standard().string("LOGIN_USER_NUMBER"),
                  QString::fromStdString(accounts->get().accountNumber));

        // The registrar saw the framed REGISTER and answered 200.
        ASSERT_TRUE(waitFor([&] { return sip.isRegistered(accounts->get().sipUser); }));
        const auto datagrams = sip.datagrams();
        ASSERT_FALSE(datagrams.empty());
        EXPECT_TRUE(datagrams.front().framed);
        EXPECT_EQ(datagrams.front().phone, accounts->get().sipUser);
        EXPECT_EQ(datagrams.front().text.rfind("REGISTER ", 0), 0u);
        ASSERT_TRUE(waitFor([&] { return !main->hasPendingRequests(); }));
        EXPECT_EQ(platform::UserDefaults::standard().string("DirectDial"), QStringLiteral("1"));
        EXPECT_EQ(main->sipphone(), QString::fromStdString(accounts->get().sipUser));
        EXPECT_EQ(main->tabBarControllerOfScreen()->viewControllers().size(), 5);  // with the configured VIP tab
        // Let the first-use index build finish before the picture.
        ASSERT_TRUE(waitFor([&] { return main->progressOverlay() == nullptr; }));
        keepPicture(app.window(), "h8-main-tab-screen.png");

        // Back on the dial pad's tab from another, its keys show; a second tap hides them.
        auto* tabs = main->tabBarControllerOfScreen();
        auto* padNav = qobject_cast<platform::ui::NavigationController*>(tabs->viewControllers().value(0));
        ASSERT_NE(padNav, nullptr);
        auto* pad = qobject_cast<KeyboardViewController*>(padNav->topViewController());
        ASSERT_NE(pad, nullptr);
        EXPECT_TRUE(pad->keyboardView()->blnShowKeyboard());
        tabs->tabButton(3)->click();
        tabs->tabButton(0)->click();
        EXPECT_EQ(tabs->selectedIndex(), 0);
        EXPECT_TRUE(pad->keyboardView()->blnShowKeyboard());
        EXPECT_TRUE(pad->keyboardView()->isVisible());
        tabs->tabButton(0)->click();
        EXPECT_FALSE(pad->keyboardView()->blnShowKeyboard());

        // The one-number history shown on the dial pad's tab is refreshed by a tap on the tab too.
        CallRecord record;
        record.phoneNum = "13900003333";
        record.phoneName = "李四";
        BrevinDAO::sharedInstance().insertCallRecrod(record.phoneNum, record.phoneName);
        auto* oneNumber = new CallRecordListViewController(record, screenCalling());
        padNav->pushViewController(oneNumber, false);
        oneNumber->reloadCallRecords();
        const auto before = oneNumber->rows().size();
        BrevinDAO::sharedInstance().insertCallRecrod(record.phoneNum, record.phoneName);
        tabs->tabButton(0)->click();
        EXPECT_EQ(oneNumber->rows().size(), before + 1);
        app_stop_pjsua();
    }
    TabScreens::clearMakers();
    sip.stop();
    port8008.stop();
    port8881.stop();
}
