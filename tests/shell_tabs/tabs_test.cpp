#include "platform/addressbook/AddressBook.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressOverlay.h"
#include "services/db/BrevinDAO.h"
#include "shell/tabs/ViewController.h"

#include <QImage>
#include <QToolButton>

#include "TabsPlace.h"
#include "tests/support/ScreenCalling.h"

namespace {

QStringList tabTitles(ViewController& screen) {
    QStringList titles;
    for (auto* tab : screen.tabBarControllerOfScreen()->viewControllers()) titles << tab->tabBarItem().title;
    return titles;
}

// Shows the screen as the window does: loaded, then the appearance events.
void appear(ViewController& screen) {
    screen.view();
    screen.beginAppearance(true, false);
    screen.endAppearance(true, false);
}

}  // namespace

TEST(MainTabsTest, TabOrderWithAndWithoutTheVipWebTab) {
    struct Case {
        std::optional<QString> vipName;
        QStringList titles;
    };
    const Case cases[] = {
        {std::nullopt, {"拨号", "联系人", "账户充值", "更多"}},
        {QString(""), {"拨号", "联系人", "账户充值", "更多"}},
        {QString("会员专区"), {"拨号", "联系人", "会员专区", "账户充值", "更多"}},
    };
    for (const Case& c : cases) {
        TabsPlace place;
        if (c.vipName) platform::UserDefaults::standard().setString("vipName", *c.vipName);
        ViewController screen(place.startup(), place.index(), &screenCalling());
        screen.view();
        EXPECT_EQ(tabTitles(screen), c.titles) << c.vipName.value_or("(absent)").toStdString();
        // The bar shows the same titles.
        for (int i = 0; i < c.titles.size(); ++i) {
            EXPECT_EQ(screen.tabBarControllerOfScreen()->tabButton(i)->text(), c.titles.at(i));
        }
        EXPECT_TRUE(TabsPlace::settle(screen));
    }
}

// The bar is filled with the "bg_tabbar" picture as a repeating pattern.
TEST(MainTabsTest, TabBarIsFilledWithItsPattern) {
    TabsPlace place;
    const QImage pattern(place.bundlePath("bg_tabbar.png"));
    ASSERT_FALSE(pattern.isNull());
    ViewController screen(place.startup(), place.index(), &screenCalling());
    screen.view()->resize(320, 480);
    screen.view()->show();
    QWidget* bar = screen.tabBarControllerOfScreen()->tabBar();
    const QImage drawn = bar->grab().toImage();
    // Points at the buttons' edges, away from their pictures and titles, the
    // pattern's top line among them.
    for (const QPoint at : {QPoint(1, 0), QPoint(bar->width() - 2, 0), QPoint(1, bar->height() - 2)}) {
        const QColor expected = pattern.pixelColor(at.x() % pattern.width(), at.y() % pattern.height());
        EXPECT_EQ(drawn.pixelColor(at * drawn.devicePixelRatio()).name().toStdString(), expected.name().toStdString())
            << at.x() << "," << at.y();
    }
    EXPECT_TRUE(TabsPlace::settle(screen));
}

TEST(MainTabsTest, RegisteredTabScreensTakeTheirPlaces) {
    TabsPlace place;
    platform::ui::ViewControllerBase* contacts = nullptr;
    TabScreens::registerMaker(TabScreens::Tab::Contacts, [&] {
        contacts = new platform::ui::ViewControllerBase;
        return contacts;
    });
    ViewController screen(place.startup(), place.index(), &screenCalling());
    screen.view();
    TabScreens::clearMakers();
    auto* nav =
        qobject_cast<platform::ui::NavigationController*>(screen.tabBarControllerOfScreen()->viewControllers().at(1));
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(nav->topViewController(), contacts);
    EXPECT_EQ(tabTitles(screen).at(1), QStringLiteral("联系人"));
    EXPECT_TRUE(TabsPlace::settle(screen));
}

TEST(MainTabsTest, SharedInstanceIsTheScreenCreatedLast) {
    TabsPlace place;
    auto first = std::make_unique<ViewController>();
    EXPECT_EQ(ViewController::sharedInstance(), first.get());
    auto second = std::make_unique<ViewController>();
    EXPECT_EQ(ViewController::sharedInstance(), second.get());
    first.reset();
    EXPECT_EQ(ViewController::sharedInstance(), second.get());
}

TEST(MainTabsTest, FirstUseBuildsTheIndexUnderTheOverlayLaterStartsAddOnlyNewPersons) {
    TabsPlace place;
    platform::AddressBook::createPerson("三", "张", {"13811112222"});
    platform::AddressBook::createPerson("四", "李", {"13833334444"});
    platform::AddressBook::createPerson("五", "王", {"13855556666"});
    ASSERT_FALSE(QFile::exists(place.databasePath()));
    {
        ViewController screen(place.startup(), place.index(), &screenCalling());
        appear(screen);
        EXPECT_EQ(screen.lastDatabaseCopy(), ViewController::DatabaseCopy::Copied);
        EXPECT_TRUE(QFile::exists(place.databasePath()));
        QPointer<platform::ui::ProgressOverlay> overlay = screen.progressOverlay();
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->labelText(), QStringLiteral("正在为第一次使用准备索引..."));
        ASSERT_TRUE(waitFor([&] { return overlay.isNull(); }));
        EXPECT_EQ(screen.progressTexts(), (QStringList{"0/3", "1/3", "2/3"}));
        EXPECT_EQ(screen.progressOverlay(), nullptr);
        // A second appearance does not index again.
        screen.beginAppearance(false, false);
        screen.endAppearance(false, false);
        appear(screen);
        EXPECT_EQ(screen.progressOverlay(), nullptr);
        EXPECT_TRUE(TabsPlace::settle(screen));
    }
    const auto found = place.dao->loadContactByCode("13833334444", true);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->size(), 1);

    platform::AddressBook::createPerson("六", "赵", {"13877778888"});
    ViewController later(place.startup(), place.index(), &screenCalling());
    appear(later);
    EXPECT_EQ(later.lastDatabaseCopy(), ViewController::DatabaseCopy::Existed);
    EXPECT_EQ(later.progressOverlay(), nullptr);
    EXPECT_TRUE(later.progressTexts().isEmpty());
    // The incremental build ran on the spot: the new person is searchable.
    const auto byNumber = place.dao->loadContactByCode("7777", false);
    ASSERT_TRUE(byNumber.has_value());
    ASSERT_EQ(byNumber->size(), 1);
    EXPECT_EQ(byNumber->first().phone, QStringLiteral("13877778888"));
    EXPECT_TRUE(TabsPlace::settle(later));
}

// The screen goes (a log-out) while its first-use index is being built: it
// goes at once, without waiting for the build, which finishes on its own.
TEST(MainTabsTest, ScreenGoneDuringTheFirstUseBuildLeavesTheBuildToFinish) {
    TabsPlace place;
    platform::AddressBook::createPerson("三", "张", {"13811112222"});
    auto indexed = [&] {
        const auto found = place.dao->loadContactByCode("13811112222", true);
        return found.has_value() && found->size() == 1;
    };
    auto* screen = new ViewController(place.startup(), place.index(), &screenCalling());
    appear(*screen);
    ASSERT_NE(screen->progressOverlay(), nullptr);
    // The build tells its progress through this thread, which has not been
    // free since: it cannot have finished yet.
    delete screen;
    EXPECT_FALSE(indexed());
    EXPECT_TRUE(waitFor(indexed)) << "the index build that outlived its screen";
}

TEST(MainTabsTest, FailedDatabaseCopyIsReportedAndLeavesNoFileBehind) {
    TabsPlace place;
    ASSERT_TRUE(QFile::remove(place.bundlePath("main_db.sqlite")));
    ViewController screen(place.startup(), place.index(), &screenCalling());
    appear(screen);
    EXPECT_EQ(screen.lastDatabaseCopy(), ViewController::DatabaseCopy::Failed);
    EXPECT_EQ(screen.progressOverlay(), nullptr);
    EXPECT_FALSE(QFile::exists(place.databasePath()));
    EXPECT_FALSE(QFile::exists(place.databasePath() + ".partial"));
    // The next start tries again.
    EXPECT_FALSE(screen.createEditableCopyOfDatabaseIfNeeded());
    EXPECT_EQ(screen.lastDatabaseCopy(), ViewController::DatabaseCopy::Failed);
    EXPECT_TRUE(TabsPlace::settle(screen));
}

TEST(MainTabsTest, LoadingSendsTheFourExchanges) {
    TabsPlace place;
    place.service.scriptAlways("/update/check.php", localservice::Reply::xml("<root><code>1</code></root>"));
    place.service.scriptAlways("/ad/getad.php", localservice::Reply::xml("<root><ret><code>1</code></ret></root>"));
    ViewController screen(place.startup(), place.index(), &screenCalling());
    screen.view();
    EXPECT_TRUE(TabsPlace::settle(screen));
    EXPECT_EQ(place.sipapi.requestsTo("/sipapi/sipapi.php").size(), 1u);
    EXPECT_EQ(place.service.requestsTo("/update/check.php").size(), 1u);
    EXPECT_EQ(place.service.requestsTo("/ad/getad.php").size(), 1u);
    const auto notice = place.service.lastRequestTo("/api/user2.0/getmsg.php");
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->fieldOr("type"), "6");
    // The demo account's SIP account reached the engine and started it.
    EXPECT_EQ(place.engine.calls, (std::vector<std::string>{"server " + place.address + ":5060",
                                                            "account 13800138000 sip8001", "callback new", "start"}));
}

TEST(MainTabsTest, SelectingATabRefreshesItsHistoryAndTheDialPadTogglesItsKeys) {
    TabsPlace place;
    std::vector<std::string> actions;
    auto name = [](platform::ui::ViewControllerBase* visible) { return visible->title().toStdString(); };
    // Only the dial pad and a history screen answer; the others have no such operation.
    TabScreens::setReloadCallRecords([&](platform::ui::ViewControllerBase* visible) {
        if (visible->title() != QStringLiteral("拨号")) return false;
        actions.push_back("reload " + name(visible));
        return true;
    });
    TabScreens::setShowKeyboard([&](platform::ui::ViewControllerBase* visible) {
        actions.push_back("keys " + name(visible));
        return true;
    });
    {
        ViewController screen(place.startup(), place.index(), &screenCalling());
        appear(screen);
        EXPECT_EQ(actions, (std::vector<std::string>{"reload 拨号"}));  // before appearing
        actions.clear();
        auto* tabs = screen.tabBarControllerOfScreen();
        tabs->tabButton(2)->click();
        EXPECT_TRUE(actions.empty());
        tabs->tabButton(0)->click();
        EXPECT_EQ(actions, (std::vector<std::string>{"reload 拨号", "keys 拨号"}));
        // A tap on the tab already shown toggles the keys again.
        tabs->tabButton(0)->click();
        EXPECT_EQ(actions, (std::vector<std::string>{"reload 拨号", "keys 拨号", "reload 拨号", "keys 拨号"}));
        ASSERT_TRUE(waitFor([&] { return screen.progressOverlay() == nullptr; }));
        EXPECT_TRUE(TabsPlace::settle(screen));
    }
    TabScreens::setReloadCallRecords({});
    TabScreens::setShowKeyboard({});
}

TEST(MainTabsTest, PickedPhoneIsCleanedNamedAndOfferedAsDirectOrCallBack) {
    TabsPlace place;
    platform::UserDefaults::standard().setString("DirectDial", "1");
    struct Case {
        const char* phone;
        const char* last;
        const char* first;
        const char* personPhone;
        const char* userName;
    };
    const Case cases[] = {
        {"+86 138-0013-8000", "张", "三", "86 13800138000", "张 三"},
        {"010-1234", "", "Ann", "0101234", "Ann"},
        {"010-1234", "Lee", "", "0101234", "Lee"},
        {"10086", "", "", "10086", ""},
    };
    ViewController screen(nullptr, nullptr, &screenCalling());
    for (const Case& c : cases) {
        screen.personPickerDidChoosePhone(c.phone, c.last, c.first);
        EXPECT_EQ(screen.personPhone(), QString::fromUtf8(c.personPhone));
        EXPECT_EQ(screen.userName(), QString::fromUtf8(c.userName));
        const auto sheets = platform::ui::ActionSheet::visibleSheets();
        ASSERT_EQ(sheets.size(), 1) << c.phone;
        EXPECT_EQ(sheets.first()->title(), QStringLiteral("温馨提示"));
        EXPECT_EQ(sheets.first()->buttonTitles(), (QStringList{"直拨", "回拨", "取消"}));
        sheets.first()->clickButtonAtIndex(sheets.first()->cancelButtonIndex());
        ASSERT_TRUE(waitFor([] { return platform::ui::ActionSheet::visibleSheets().isEmpty(); }));
    }
}

// The screen goes (log-out) while its notice, upgrade and picture requests
// are still out: their answers, coming afterwards at an hour when both
// alerts would show, reach nothing.
TEST(MainTabsTest, ScreenGoneBeforeItsAnswersLeavesNothingBehind) {
    TabsPlace place;
    place.setLocalTime(8, 0);
    HeldHttpServer held;
    place.setRequestIp(held.baseUrl() + "/api/user2.0");
    place.setSoft("soft-update-url", held.baseUrl() + "/update/check.php");
    place.setSoft("soft-ad-url", held.baseUrl() + "/ad/getad.php");
    auto* screen = new ViewController(place.startup(), place.index(), &screenCalling());
    screen->view();
    ASSERT_TRUE(waitFor([&] { return held.heldCount() == 3; }));
    // The direct-dial answer comes from its own server; wait for it so only
    // the held three are left.
    ASSERT_TRUE(waitFor([&] { return place.settings().contains("DirectDial"); }));
    delete screen;
    held.answerAll("1|公告<code>0</code><url>http://127.0.0.1/new</url>");
    ASSERT_TRUE(waitFor([&] { return held.openCount() == 0; }));
    EXPECT_TRUE(platform::ui::AlertView::visibleAlerts().isEmpty());
    EXPECT_TRUE(platform::ui::Toast::shownTexts().isEmpty());
    EXPECT_FALSE(place.settings().contains("jietingImagecount"));
}
