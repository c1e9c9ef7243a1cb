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
#include "tests/support/ScreenLook.h"

// Pictures of the recovery and change screens for a person to look at
// (folder PHONE_TEST_SCREENSHOTS, else the temporary folder), each read as
// the user does: which texts are drawn, where, whole and apart.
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
    const ScreenLook look(&window);
    EXPECT_TRUE(look.textShownIn("短信取回密码", ScreenLook::navigationBar()));
    EXPECT_TRUE(look.textShownIn("确 定", ScreenLook::navigationBar()));
    EXPECT_TRUE(look.noOverlap({"短信取回密码", "确 定"}));
    // The form: each row's name beside its field, the code button beside the
    // code row, the explanation whole under them.
    EXPECT_TRUE(look.textShown("请输入手机号"));
    EXPECT_TRUE(look.textShown("获取验证码"));
    EXPECT_TRUE(look.textShown("请输入您注册的手机号码"));
    EXPECT_TRUE(look.noOverlap({"手机号：", "请输入手机号", "验证码：", "获取验证码", "请输入您注册的手机号码"}));

    recovery->usernameField()->setText("13800138000");
    recovery->codeButton()->click();
    save("recovery-2-ask");
    EXPECT_TRUE(look.textShown("现在获取验证码?"));
    EXPECT_TRUE(look.noOverlap({"提醒", "现在获取验证码?", "取消", "确定"}));

    platform::ui::AlertView::visibleAlerts().front()->clickButtonAtIndex(1);
    ASSERT_NE(recovery->presentedViewController(), nullptr);
    save("recovery-3-composer");
    EXPECT_TRUE(look.textShown("收件人:"));
    EXPECT_TRUE(look.noOverlap({"取消", "发送"}));
    EXPECT_FALSE(look.textShown("短信取回密码")) << "the form stays under the composer";

    qobject_cast<platform::ui::MessageComposeViewController*>(recovery->presentedViewController())->cancel();
    recovery->codeField()->setText("7777");
    save("recovery-4-filled");
    EXPECT_TRUE(look.textShown("13800138000"));
    EXPECT_TRUE(look.textShown("7777"));
    EXPECT_TRUE(look.noOverlap({"13800138000", "7777", "获取验证码"}));
    nav->popViewController(false);

    auto* change = new ModiPwdViewController;
    nav->pushViewController(change, false);
    change->usernameField()->setText("123456");
    change->passwordField()->setText("654321");
    save("change-1-form");
    EXPECT_TRUE(look.textShownIn("修改密码", ScreenLook::navigationBar()));
    EXPECT_TRUE(look.textShownIn("修改", ScreenLook::navigationBar()));
    EXPECT_TRUE(look.textShown("当前号码:13800138000"));
    EXPECT_TRUE(look.textShown("请输入确认密码"));
    EXPECT_TRUE(look.noOverlap({"当前号码:13800138000", "原密码：", "密码：", "确认密码：", "请输入确认密码"}));
    // Passwords show as dots, never as typed.
    EXPECT_FALSE(look.textShown("654321"));
}
