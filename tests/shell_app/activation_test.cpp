#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/DelayScheduler.h"
#include "shell/app/AppDelegate.h"
#include "shell/call/CallSession.h"
#include "shell/call/CallViewController.h"
#include "shell/tabs/ViewController.h"

#include <QPointer>
#include <optional>

#include "ShellPlace.h"
#include "tests/support/TestServiceContext.h"

// Coming back to the application closes what the main tab screen presents,
// except the screen of a direct call: the call goes on in the engine and
// that screen is the only way to hang it up.
TEST(ActivationTest, DirectCallScreenStaysOtherPresentedScreensClose) {
    struct Row {
        const char* what;
        std::optional<CallType> dialType;  // none: a screen other than a call's
        bool stays;
    };
    const Row rows[] = {
        {"direct call", CallType::Direct, true},
        {"call-back", CallType::CallBack, false},
        {"other screen", std::nullopt, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ShellPlace place;
        TestServiceContext services;
        platform::UserDefaults::standard().setString("LOGIN_USER_NUMBER", "80012345");
        AppDelegate app;
        app.didFinishLaunching();
        place.clock->advance(500);
        ViewController* main = app.viewController();
        ASSERT_NE(main, nullptr);

        platform::ui::ViewControllerBase* screen =
            !row.dialType ? new platform::ui::ViewControllerBase
                          : new CallViewController(
                                new CallSession("13800138000", *row.dialType,
                                                {CallEngine{}, services, platform::ui::DelayScheduler::current(),
                                                 platform::NotificationCenter::defaultCenter(),
                                                 platform::ui::AppLifecycle::instance()}),
                                "");
        QPointer<platform::ui::ViewControllerBase> alive(screen);
        main->presentViewController(screen, false);
        platform::ui::AppLifecycle::instance().simulateBecomeActive();
        EXPECT_EQ(main->presentedViewController() == screen, row.stays);

        if (alive && main->presentedViewController() == screen) main->dismissViewController(false);
        ASSERT_TRUE(waitFor([&] { return !app.isConfigurationLoading(); }));
    }
}
