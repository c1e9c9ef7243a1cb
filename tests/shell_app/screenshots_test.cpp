#include "platform/ui/NavigationController.h"
#include "shell/app/AppDelegate.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include "ShellPlace.h"
#include "tests/support/ScreenLook.h"

// Pictures of the launch and binding screens, kept in /tmp for a person to
// look at; the checks read them as the user does: the launch picture fills
// the window, the binding form's texts are drawn whole and apart.
TEST(ScreenshotTest, LaunchAndBindingScreensAreDrawn) {
    ShellPlace place;
    const QString folder = QDir::tempPath() + "/phone-shell-screens";
    QDir().mkpath(folder);
    AppDelegate app;
    app.didFinishLaunching();
    const QImage launch = app.window()->grab().toImage();
    ASSERT_EQ(launch.size(), QSize(320, 480));
    EXPECT_TRUE(launch.save(folder + "/launch.png"));
    // The launch picture fills the window: no black left at the corners.
    EXPECT_NE(launch.pixelColor(5, 5), QColor(Qt::black));
    EXPECT_NE(launch.pixelColor(315, 475), QColor(Qt::black));

    place.clock->advance(500);
    ASSERT_NE(app.loginNav(), nullptr);
    const QImage binding = app.window()->grab().toImage();
    EXPECT_TRUE(binding.save(folder + "/binding.png"));
    const ScreenLook look(app.window());
    EXPECT_TRUE(look.textShownIn("绑定账号", ScreenLook::navigationBar()));
    EXPECT_TRUE(look.textShownIn("绑定", ScreenLook::navigationBar()));
    EXPECT_TRUE(look.noOverlap({"绑定账号", "绑定"}));
    // Each row's name beside its field, the rows one under the other.
    EXPECT_TRUE(look.textShown("请输入本机号码"));
    EXPECT_TRUE(look.textShown("请输入确认密码"));
    EXPECT_TRUE(look.noOverlap({"手机号：", "请输入本机号码", "密码：", "请输入密码", "确认密码：", "请输入确认密码"}));
    EXPECT_LT(look.whereShown("手机号：").bottom(), look.whereShown("密码：").top());
    EXPECT_LT(look.whereShown("密码：").bottom(), look.whereShown("确认密码：").top());
    // No customer-service number yet: no call button, no footer.
    EXPECT_FALSE(look.textShown("呼叫客服"));
    ASSERT_TRUE(waitFor([&] { return !app.isConfigurationLoading(); }));
}

// A later launch knows the customer-service number: the binding screen then
// carries the call button on the left and the footer under the form, and the
// title stays in the middle of the bar.
TEST(ScreenshotTest, BindingScreenWithCustomerServiceIsDrawn) {
    ShellPlace place;
    platform::UserDefaults::standard().setString("kefuCall", "4006001234");
    const QString folder = QDir::tempPath() + "/phone-shell-screens";
    QDir().mkpath(folder);
    AppDelegate app;
    app.didFinishLaunching();
    place.clock->advance(500);
    ASSERT_NE(app.loginNav(), nullptr);
    const QImage binding = app.window()->grab().toImage();
    EXPECT_TRUE(binding.save(folder + "/binding-customer-service.png"));
    auto* nav = app.loginNav();
    EXPECT_EQ(nav->leftButton()->text(), "呼叫客服");
    const ScreenLook look(app.window());
    EXPECT_TRUE(look.textShownIn("呼叫客服", ScreenLook::navigationBar()));
    EXPECT_TRUE(look.textShownIn("绑定账号", ScreenLook::navigationBar()));
    EXPECT_TRUE(look.textShownIn("绑定", ScreenLook::navigationBar()));
    EXPECT_TRUE(look.noOverlap({"呼叫客服", "绑定账号", "绑定"}));
    // The title stays in the middle of the bar.
    EXPECT_NEAR(look.whereShown("绑定账号").center().x(), app.window()->width() / 2, 2);
    // The footer under the form.
    EXPECT_TRUE(look.textShown("忘记了密码,请呼叫客服"));
    EXPECT_GT(look.whereShown("忘记了密码,请呼叫客服").top(), look.whereShown("请输入确认密码").bottom());
    ASSERT_TRUE(waitFor([&] { return !app.isConfigurationLoading(); }));
}
