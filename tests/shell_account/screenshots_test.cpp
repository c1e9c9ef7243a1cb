#include "platform/ui/AlertView.h"
#include "platform/ui/MessageComposeViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SmsHandOff.h"
#include "platform/ui/Window.h"
#include "shell/account/FindPwdViewController.h"
#include "shell/account/ModiPwdViewController.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include "AccountPlace.h"

// Pictures of the recovery and change screens for a person to look at
// (folder PHONE_TEST_SCREENSHOTS, else the temporary folder).
TEST(Screenshots, RecoveryAndChangeScreens) {
    AccountPlace place;
    platform::ui::ScopedSmsRecorder sms;
    platform::UserDefaults::standard().setString("LOGIN_USER_KEY", "13800138000");
    const QString folder = qEnvironmentVariable("PHONE_TEST_SCREENSHOTS", QDir::tempPath());
    QDir().mkpath(folder);
    platform::ui::Window window;
    window.resize(320, 480);
    window.makeKeyAndVisible();
    auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    auto save = [&](const QString& name) {
        settle();
        EXPECT_TRUE(window.grab().save(QDir(folder).filePath(name + ".png"))) << name.toStdString();
    };
    auto* root = new platform::ui::ViewControllerBase;
    root->setTitle(QStringLiteral("更多"));
    auto* nav = new platform::ui::NavigationController(root);
    window.setRootViewController(nav);
    auto* recovery = new FindPwdViewController;
    recovery->setDigitSource([] { return 7; });
    nav->pushViewController(recovery, false);
    save("recovery-1-form");
    recovery->usernameField()->setText("13800138000");
    recovery->codeButton()->click();
    save("recovery-2-ask");
    platform::ui::AlertView::visibleAlerts().front()->clickButtonAtIndex(1);
    ASSERT_NE(recovery->presentedViewController(), nullptr);
    save("recovery-3-composer");
    qobject_cast<platform::ui::MessageComposeViewController*>(recovery->presentedViewController())->cancel();
    recovery->codeField()->setText("7777");
    save("recovery-4-filled");
    nav->popViewController(false);

    auto* change = new ModiPwdViewController;
    nav->pushViewController(change, false);
    change->usernameField()->setText("123456");
    change->passwordField()->setText("654321");
    save("change-1-form");
}
