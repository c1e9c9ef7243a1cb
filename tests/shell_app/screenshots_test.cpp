#include "platform/ui/NavigationController.h"
#include "shell/app/AppDelegate.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include "ShellPlace.h"

// Pictures of the launch and binding screens, kept in /tmp for a person to
// look at; the checks make sure something was drawn, texts included.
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
    // The navigation bar's title is drawn in white over its blue.
    int white = 0;
    for (int x = 100; x < 220; ++x) {
        for (int y = 10; y < 34; ++y) {
            if (binding.pixelColor(x, y).lightness() > 220) ++white;
        }
    }
    EXPECT_GT(white, 20);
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
    EXPECT_FALSE(nav->leftButton()->isHidden());
    EXPECT_EQ(nav->leftButton()->text(), "呼叫客服");
    const QRect title(nav->titleLabel()->pos(), nav->titleLabel()->size());
    EXPECT_FALSE(title.intersects(nav->leftButton()->geometry()));
    EXPECT_FALSE(title.intersects(nav->rightButton()->geometry()));
    ASSERT_TRUE(waitFor([&] { return !app.isConfigurationLoading(); }));
}
