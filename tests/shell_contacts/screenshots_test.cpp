#include "ContactsPlace.h"

#include "platform/ui/TabBarController.h"
#include "shell/contacts/AddressBookCell.h"
#include "shell/contacts/AddressBookDetailViewController.h"
#include "shell/contacts/MyButton.h"
#include "platform/ui/UrlOpener.h"
#include "shell/tabs/TabScreens.h"

#include <QDir>
#include <QLineEdit>
#include <QScrollBar>

#include "tests/support/ScreenLook.h"
#include "tests/support/ScreenCalling.h"

namespace {

// Pictures of the contacts screens for a person to look at (written to
// $PHONE_SHOTS_DIR, else a temporary folder); the checks read each picture as
// the user does: which texts are drawn, where, whole and apart.
TEST(Screenshots, ContactsTabSearchAndDetails) {
    ContactsPlace place({
        {"三", "张", {"138-0013-8000", "010 5432 1000"}},
        {"四", "李", {"139 1234 5678"}},
        {"晨", "陈", {"186 0000 1111"}},
        {"五", "王", {"+86 150 1234 0000"}},
        {"国藩", "曾", {"131 0000 2222"}},
        {"良镛", "查", {"132 0000 3333"}},
        {"Alice", "Smith", {"+1 555 0199"}},
        {"Anna", "", {"555 0100"}},
        {"Bob", "Brown", {"555 0111"}},
        {"芳", "白", {"135 7777 8888"}},
        {"明", "黄", {"137 2222 3333"}},
        {"Charlie", "", {"555 0123"}},
        {"伟", "刘", {"158 1111 2222"}},
        {"David", "Lee", {"555 0144"}},
        {"娜娜娜娜娜娜娜娜娜娜娜娜娜娜娜", "欧阳", {"135 0000 1234"}},
        {"小美🌸😀", "赵", {"136 0000 5678"}},
        {"娜", "邓", {"177 3333 4444"}},
        {"", "", {"400 800 1234"}},
        {"7-Eleven", "", {"95105"}},
        {"静", "高", {"189 5555 6666"}},
    });
    const QString folder = qEnvironmentVariableIsEmpty("PHONE_SHOTS_DIR") ? QDir::temp().filePath("contacts-screens")
                                                                          : qEnvironmentVariable("PHONE_SHOTS_DIR");
    QDir().mkpath(folder);
    auto save = [&](const QString& name) {
        settle();
        const QImage picture = place.window.grab().toImage();
        EXPECT_FALSE(picture.isNull());
        EXPECT_TRUE(picture.save(QDir(folder).filePath(name + ".png"))) << name.toStdString();
    };

    // The tab as the main tab screen shows it, between the dial pad and More.
    TabScreens::registerMaker(TabScreens::Tab::Contacts, [] { return new AddressBookViewController(screenCalling()); });
    auto inNavigation = [](platform::ui::ViewControllerBase* tab) {
        auto* nav = new platform::ui::NavigationController(tab);
        nav->tabBarItem() = tab->tabBarItem();
        return nav;
    };
    auto* screen =
        qobject_cast<AddressBookViewController*>(TabScreens::make(TabScreens::Tab::Contacts, "联系人", "adb"));
    ASSERT_NE(screen, nullptr);
    place.screen = screen;  // for typing into its search bar
    auto* nav = inNavigation(screen);
    auto* tabs = new platform::ui::TabBarController;
    tabs->setViewControllers({inNavigation(TabScreens::make(TabScreens::Tab::DialPad, "拨号", "keyboard")), nav,
                              inNavigation(TabScreens::make(TabScreens::Tab::Recharge, "账户充值", "chongzhi2")),
                              inNavigation(TabScreens::make(TabScreens::Tab::More, "更多", "more"))});
    tabs->setTabBarBackgroundPattern(platform::Paths::pathForResource("bg_tabbar", "png"));
    place.window.setRootViewController(tabs);
    tabs->setSelectedIndex(1);
    ASSERT_TRUE(waitFor([&] { return screen->dataTableView() && !screen->isLoading(); }));
    save("1-contacts-tab");
    const ScreenLook look(&place.window);
    const QStringList tabTitles = {"拨号", "联系人", "账户充值", "更多"};
    for (const QString& title : tabTitles) EXPECT_TRUE(look.textShownIn(title, ScreenLook::tabBar()));
    EXPECT_TRUE(look.noOverlap(tabTitles));
    EXPECT_TRUE(look.textShownIn("输入字母、汉字或电话号码搜索", ScreenLook::topHalf()));
    EXPECT_TRUE(look.textShownIn("Anna", ScreenLook::topHalf()));
    EXPECT_TRUE(look.noOverlap({"输入字母、汉字或电话号码搜索", "Anna", "Alice Smith", "白芳"}));

    platform::NotificationCenter::defaultCenter().post("RELOADCONTACTS");
    ASSERT_TRUE(screen->isLoading());
    // The overlay as it shows while loading (taken before the load can end:
    // neither the picture nor the reading runs the event loop).
    EXPECT_TRUE(place.window.grab().toImage().save(QDir(folder).filePath("2-contacts-reloading.png")));
    EXPECT_TRUE(look.textShown("正在为你更新通讯录..."));
    ASSERT_TRUE(waitFor([&] { return !screen->isLoading(); }));

    screen->showSection(ContactSectionKey::sectionIndex("L"));
    // Part way into the section: its header stays on top.
    auto* scroll = screen->dataTableView()->verticalScrollBar();
    scroll->setValue(scroll->value() + 30);
    save("3-contacts-section-L");
    // The section's first row goes under its header; the next stands whole.
    EXPECT_FALSE(look.textShown("李四"));
    EXPECT_TRUE(look.textShownIn("刘伟", ScreenLook::topHalf()));
    screen->showSection(-1);

    screen->searchBar()->setFocus();
    place.type("z");
    EXPECT_GT(screen->searchResultsView()->model()->rowCount(), 0);
    save("4-search-z");
    EXPECT_TRUE(look.noOverlap({"z", "取消"}));
    place.type("138");
    EXPECT_GT(screen->searchResultsView()->model()->rowCount(), 0);
    save("5-search-138");
    EXPECT_TRUE(look.noOverlap({"138", "取消"}));
    EXPECT_TRUE(look.textShownIn("张三", ScreenLook::topHalf()));
    screen->searchBar()->setText("");
    screen->searchBar()->clearFocus();

    const int zhang = screen->listModel()->headerRow(ContactSectionKey::sectionIndex("Z")) + 1;
    screen->selectListRow(zhang);
    auto* details = qobject_cast<AddressBookDetailViewController*>(nav->topViewController());
    ASSERT_NE(details, nullptr);
    save("6-details");
    EXPECT_TRUE(look.noOverlap({"‹ 通讯录", "联系人详情", "编辑"}));
    // The first row of section Z.
    EXPECT_TRUE(look.textShownIn("曾国藩", ScreenLook::topHalf()));
    EXPECT_TRUE(look.textShown("131 0000 2222"));
    EXPECT_TRUE(look.noOverlap({"联系人详情", "曾国藩", "131 0000 2222"}));
    details->backTohome();
    settle();
    // A name longer than the card, and one with emoji in colour.
    for (const char* given : {"娜娜娜娜娜娜娜娜娜娜娜娜娜娜娜", "小美🌸😀"}) {
        for (int row = 0; row < screen->listModel()->rowCount(); ++row)
            if (screen->listModel()->index(row).data().toString().contains(QString::fromUtf8(given))) {
                screen->selectListRow(row);
                break;
            }
        auto* other = qobject_cast<AddressBookDetailViewController*>(nav->topViewController());
        ASSERT_NE(other, nullptr) << given;
        save(QString::fromUtf8(given).startsWith(QChar(u'娜')) ? "6-details-long-name" : "6-details-emoji");
        // The name whole, or its beginning with "…" where the card is too narrow.
        const QString family = QString::fromUtf8(given).startsWith(QChar(u'娜')) ? "欧阳" : "赵";
        EXPECT_TRUE(look.textShownIn(family + QString::fromUtf8(given), ScreenLook::topHalf())) << given;
        other->backTohome();
        settle();
    }

    // The contact row stands ready for a list of numbers; no screen shows it yet.
    platform::ui::ScopedHandOffRecorder recorder;
    QWidget rowHost;
    rowHost.resize(320, 3 * AddressBookCell::kHeight);
    for (int i = 0; i < 3; ++i) {
        auto* cell = new AddressBookCell(screenCalling(), &rowHost);
        cell->move(0, i * AddressBookCell::kHeight);
        if (i == 1) cell->mailButton()->click();
    }
    EXPECT_TRUE(rowHost.grab().toImage().save(QDir(folder).filePath("7-contact-rows.png")));
    place.window.setRootViewController(nullptr);
    settle();
    TabScreens::clearMakers();
}

}  // namespace
