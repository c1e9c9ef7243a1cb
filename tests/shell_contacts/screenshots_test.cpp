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

namespace {

// Pictures of the contacts screens for a person to look at (written to
// $PHONE_SHOTS_DIR, else a temporary folder); the checks only make sure each
// picture shows what it is named after.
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
    TabScreens::registerMaker(TabScreens::Tab::Contacts, [] { return new AddressBookViewController; });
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

    platform::NotificationCenter::defaultCenter().post("RELOADCONTACTS");
    ASSERT_TRUE(screen->isLoading());
    // The overlay as it shows while loading (taken before the load can end).
    EXPECT_TRUE(place.window.grab().toImage().save(QDir(folder).filePath("2-contacts-reloading.png")));
    ASSERT_TRUE(waitFor([&] { return !screen->isLoading(); }));

    screen->showSection(ContactSectionKey::sectionIndex("L"));
    // Part way into the section: its header stays on top.
    auto* scroll = screen->dataTableView()->verticalScrollBar();
    scroll->setValue(scroll->value() + 30);
    save("3-contacts-section-L");
    screen->showSection(-1);

    screen->searchBar()->setFocus();
    place.type("z");
    EXPECT_GT(screen->searchResultsView()->model()->rowCount(), 0);
    save("4-search-z");
    place.type("138");
    EXPECT_GT(screen->searchResultsView()->model()->rowCount(), 0);
    save("5-search-138");
    screen->searchBar()->setText("");
    screen->searchBar()->clearFocus();

    const int zhang = screen->listModel()->headerRow(ContactSectionKey::sectionIndex("Z")) + 1;
    screen->selectListRow(zhang);
    auto* details = qobject_cast<AddressBookDetailViewController*>(nav->topViewController());
    ASSERT_NE(details, nullptr);
    save("6-details");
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
        other->backTohome();
        settle();
    }

    // The contact row stands ready for a list of numbers; no screen shows it yet.
    platform::ui::ScopedHandOffRecorder recorder;
    QWidget rowHost;
    rowHost.resize(320, 3 * AddressBookCell::kHeight);
    for (int i = 0; i < 3; ++i) {
        auto* cell = new AddressBookCell(&rowHost);
        cell->move(0, i * AddressBookCell::kHeight);
        if (i == 1) cell->mailButton()->click();
    }
    EXPECT_TRUE(rowHost.grab().toImage().save(QDir(folder).filePath("7-contact-rows.png")));
    place.window.setRootViewController(nullptr);
    settle();
    TabScreens::clearMakers();
}

}  // namespace
