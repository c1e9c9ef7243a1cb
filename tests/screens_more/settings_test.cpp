#include "MorePlace.h"

#include "platform/ui/Switch.h"
#include "shell/call/DialledNumber.h"
#include "shell/settings/DialSettingViewController.h"
#include "shell/settings/LocalDisNumSetViewController.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Opens the screen on the More tab's navigation stack, as its row does.
template <typename Screen>
Screen* pushed(MorePlace& place) {
    place.open();
    auto* screen = new Screen;
    place.nav->pushViewController(screen, false);
    waitFor([] { return true; });
    return screen;
}

TEST(DialSettings, FreshStoreShowsSoundsOffAndNumberShown) {
    MorePlace place;
    auto* screen = pushed<DialSettingViewController>(place);
    EXPECT_FALSE(screen->switchSound()->isOn());
    EXPECT_TRUE(screen->switchShowPhoneNum()->isOn());
    EXPECT_FALSE(platform::UserDefaults::standard().contains("swithState"));
    EXPECT_FALSE(platform::UserDefaults::standard().contains("showNum"));
}

TEST(DialSettings, EachTapIsStoredAndTheNextNumberFollowsIt) {
    MorePlace place;
    auto* screen = pushed<DialSettingViewController>(place);
    auto& defaults = platform::UserDefaults::standard();

    QTest::mouseClick(screen->switchSound(), Qt::LeftButton);
    EXPECT_EQ(defaults.string("swithState"), "YES");
    QTest::mouseClick(screen->switchShowPhoneNum(), Qt::LeftButton);
    EXPECT_EQ(defaults.string("showNum"), "NO");
    EXPECT_EQ(DialledNumber::compose("13912345678", defaults).number, "913912345678");
    QTest::mouseClick(screen->switchShowPhoneNum(), Qt::LeftButton);
    EXPECT_EQ(defaults.string("showNum"), "YES");
    EXPECT_EQ(DialledNumber::compose("13912345678", defaults).number, "13912345678");

    // Shown as stored the next time the screen appears.
    place.nav->popViewController(false);
    auto* again = new DialSettingViewController;
    place.nav->pushViewController(again, false);
    waitFor([] { return true; });
    EXPECT_TRUE(again->switchSound()->isOn());
    EXPECT_TRUE(again->switchShowPhoneNum()->isOn());
}

TEST(AreaCode, StoresThreeToFiveDigitsOnlyOnConfirm) {
    struct Case {
        const char* typed;
        bool stored;
    } cases[] = {{"010", true}, {"0755", true},    {"12345", true}, {"", false},
                 {"12", false}, {"123456", false}, {"01a", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        MorePlace place;
        platform::UserDefaults::standard().setString("bendiquhao", "021");
        auto* screen = pushed<LocalDisNumSetViewController>(place);
        EXPECT_EQ(screen->districNumField()->text(), "021");
        screen->districNumField()->clear();
        QTest::keyClicks(screen->districNumField(), c.typed);
        // Typing alone stores nothing.
        EXPECT_EQ(platform::UserDefaults::standard().string("bendiquhao"), "021");
        place.nav->rightButton()->click();
        EXPECT_EQ(platform::UserDefaults::standard().string("bendiquhao"), c.stored ? c.typed : "021");
        EXPECT_EQ(platform::ui::Toast::shownTexts(), QStringList{c.stored ? "设置成功!" : "你输入的本地区号不正确!"});
        platform::ui::Toast::clearShownTexts();
    }
}

}  // namespace
