#include "ContactsPlace.h"

#include "platform/core/NotificationCenter.h"
#include "platform/ui/UrlOpener.h"
#include "platform/ui/Toast.h"
#include "shell/contacts/AddressBookDetailViewController.h"
#include "shell/contacts/SearchResultsModel.h"
#include "shell/contacts/SectionIndexStrip.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

namespace {

const QList<PersonRow> kBook = {
    {"三", "张", {"138-0013-8000"}}, {"四", "李", {"139 1234 5678"}}, {"Anna", "", {"+1 555 0199"}},
    {"anna", "Zed", {"555"}},        {"晨", "陈", {"010 1111"}},      {"", "", {"400 800 1234"}},
    {"Room 101", "", {"123"}},       {"Agent", "", {"0101 777"}},
};

TEST(ContactsTab, ShowsAll27SectionsTheHeaderButtonAndTheIndex) {
    ContactsPlace place(kBook);
    auto* screen = place.open();
    ASSERT_NE(screen->dataTableView(), nullptr);
    EXPECT_EQ(screen->title(), "通讯录");
    EXPECT_EQ(screen->searchBar()->placeholderText(), "输入字母、汉字或电话号码搜索");
    auto* model = screen->listModel();
    // The button, 27 headers, 8 persons.
    EXPECT_EQ(model->rowCount(), 1 + 27 + 8);
    EXPECT_EQ(model->index(0).data().toString(), "400客服电话");
    QStringList headers;
    for (int section = 0; section < 27; ++section) headers << model->index(model->headerRow(section)).data().toString();
    EXPECT_EQ(headers.join(""), "ABCDEFGHIJKLMNOPQRSTUVWXYZ#");
    EXPECT_EQ(place.sectionNames("A"), (QStringList{"Agent", "Anna", "anna Zed"}));
    EXPECT_EQ(place.sectionNames("Z"), (QStringList{"张三"}));
    EXPECT_EQ(place.sectionNames("R"), (QStringList{"Room 101"}));
    EXPECT_EQ(place.sectionNames("#"), (QStringList{""}));
    EXPECT_TRUE(place.sectionNames("B").isEmpty());

    EXPECT_EQ(SectionIndexStrip::titles().size(), 28);
    EXPECT_EQ(SectionIndexStrip::sectionForTitle(0), -1);
    EXPECT_EQ(SectionIndexStrip::sectionForTitle(1), 0);
    EXPECT_EQ(SectionIndexStrip::sectionForTitle(27), 26);
}

TEST(ContactsTab, AnEmptyBookShows27EmptySections) {
    ContactsPlace place({});
    auto* screen = place.open();
    EXPECT_EQ(screen->listModel()->rowCount(), 1 + 27);
    for (QChar key : ContactSectionKey::sectionOrder()) EXPECT_TRUE(place.sectionNames(QString(key)).isEmpty());
}

TEST(ContactsTab, TheIndexScrollsToASectionAndTheSearchSymbolToTheTop) {
    QList<PersonRow> many;
    for (int i = 0; i < 60; ++i) many.append({QStringLiteral("Person %1").arg(i), "", {"1"}});
    many.append({"Zoe", "", {"2"}});
    ContactsPlace place(many);
    auto* screen = place.open();
    auto* list = screen->dataTableView();
    waitFor([&] { return list->verticalScrollBar()->maximum() > 0; });
    auto* strip = screen->sectionIndex();
    // A tap on "P": the list's top row becomes the section's header.
    const int p = 16;  // entry of "P" (the search symbol is 0)
    const int y = strip->height() / 2 - 28 * 13 / 2 + p * 13 + 6;
    ASSERT_EQ(strip->entryAt(y), p);
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(10, y));
    settle();
    EXPECT_EQ(list->indexAt(QPoint(5, 2)).row(), screen->listModel()->headerRow(15));
    // Sliding on to "Z" shows the end of the list, with its header.
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(10, y + 10 * 13));
    settle();
    EXPECT_TRUE(list->viewport()->rect().contains(
        list->visualRect(list->model()->index(screen->listModel()->headerRow(25), 0))));
    screen->showSection(-1);
    settle();
    EXPECT_EQ(list->indexAt(QPoint(5, 2)).row(), 0);
}

TEST(ContactsTab, TheTopSectionsHeaderStaysInSightUntilTheNextPushesItUp) {
    QList<PersonRow> many;
    for (int i = 0; i < 30; ++i) many.append({QStringLiteral("Person %1").arg(i), "", {"1"}});
    for (int i = 0; i < 30; ++i) many.append({QStringLiteral("Quinn %1").arg(i), "", {"1"}});
    ContactsPlace place(many);
    auto* screen = place.open();
    auto* list = screen->dataTableView();
    auto* header = screen->floatingHeader();
    waitFor([&] { return list->verticalScrollBar()->maximum() > 0; });
    EXPECT_FALSE(header->isVisible());  // the customer-service button on top

    screen->showSection(ContactSectionKey::sectionIndex("P"));
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() + 200);
    settle();
    ASSERT_TRUE(header->isVisible());
    EXPECT_EQ(header->text(), "P");
    EXPECT_EQ(header->y(), list->viewport()->y());

    // "Q"'s header 10 points below the top: "P" is pushed 12 points up.
    const int q = screen->listModel()->headerRow(ContactSectionKey::sectionIndex("Q"));
    screen->showSection(ContactSectionKey::sectionIndex("Q"));
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() - 10);
    settle();
    ASSERT_EQ(list->visualRect(screen->listModel()->index(q)).top(), 10);
    EXPECT_EQ(header->text(), "P");
    EXPECT_EQ(header->y(), list->viewport()->y() - 12);
}

TEST(ContactsTab, SearchListsNameMatchesBeforePhoneMatches) {
    ContactsPlace place(kBook);
    auto* screen = place.open();
    place.type("101");
    settle();
    ASSERT_TRUE(screen->searchResultsView()->isVisible());
    // "Room 101" by its name; "陈晨" (010 1111) and "Agent" (0101 777) by number.
    ASSERT_EQ(screen->searchByName().size(), 1);
    EXPECT_EQ(place.resultNames().first(), "Room 101");
    EXPECT_EQ(place.resultNames().size(), 1 + screen->searchByPhone().size());
    EXPECT_TRUE(place.resultNames().contains("Agent"));

    place.type("zhang");
    EXPECT_EQ(place.resultNames(), QStringList{"张三"});
    place.type("qqqq");
    EXPECT_TRUE(place.resultNames().isEmpty());
    EXPECT_TRUE(screen->searchResultsView()->isVisible());
    screen->searchBar()->setText("");
    EXPECT_FALSE(screen->searchResultsView()->isVisible());

    // The cancel button shows while searching and ends the search.
    auto* cancel = screen->view()->findChild<QPushButton*>("searchCancel");
    ASSERT_NE(cancel, nullptr);
    EXPECT_FALSE(cancel->isVisible());
    place.type("zhang");
    ASSERT_TRUE(cancel->isVisible());
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(screen->searchBar()->text(), "");
    EXPECT_FALSE(screen->searchResultsView()->isVisible());
    EXPECT_FALSE(cancel->isVisible());
}

TEST(ContactsTab, ChoosingAContactStoresItsNameAndOpensItsDetails) {
    ContactsPlace place(kBook);
    auto* screen = place.open();
    auto& defaults = platform::UserDefaults::standard();
    const int syncs = defaults.syncCount();
    const int zhang = screen->listModel()->headerRow(ContactSectionKey::sectionIndex("Z")) + 1;
    screen->selectListRow(zhang);
    EXPECT_EQ(defaults.string(keys::PhoneName), "张三");
    EXPECT_EQ(defaults.syncCount(), syncs);  // written without a synchronize
    auto* details = qobject_cast<AddressBookDetailViewController*>(place.nav->topViewController());
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->aPerson().compositeName(), "张三");
    place.nav->popToRootViewController(false);
    settle();

    // The person without a name: its row shows nothing and clears the key.
    const int nameless = screen->listModel()->headerRow(26) + 1;
    ASSERT_EQ(screen->listModel()->index(nameless).data().toString(), "");
    screen->selectListRow(nameless);
    EXPECT_FALSE(defaults.contains(keys::PhoneName));
    place.nav->popToRootViewController(false);
    settle();

    // From the search results.
    place.type("li");
    ASSERT_EQ(place.resultNames(), QStringList{"李四"});
    screen->selectSearchRow(0);
    EXPECT_EQ(defaults.string(keys::PhoneName), "李四");
    details = qobject_cast<AddressBookDetailViewController*>(place.nav->topViewController());
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->aPerson().recordId, place.ids[1]);
}

TEST(ContactsTab, PostsTheTabBarNotificationsOnEachAppearance) {
    QStringList posted;
    auto& center = platform::NotificationCenter::defaultCenter();
    const auto a = center.addObserver(
        "showtabBar", [&](const auto& object) { posted << (object ? "showtabBar+object" : "showtabBar"); });
    const auto b = center.addObserver("hideTabBarCallViewNotification",
                                      [&](const auto& object) { posted << (object ? "hide+object" : "hide"); });
    {
        ContactsPlace place(kBook);
        auto* screen = place.open();
        EXPECT_EQ(posted, (QStringList{"showtabBar", "hide"}));
        EXPECT_TRUE(place.nav->isNavigationBarHidden());
        screen->selectListRow(screen->listModel()->headerRow(0) + 1);
        place.nav->popViewController(false);
        settle();
        EXPECT_EQ(posted, (QStringList{"showtabBar", "hide", "showtabBar", "hide"}));
    }
    center.removeObserver(a);
    center.removeObserver(b);
}

TEST(ContactsTab, TheHeaderButtonDialsTheCustomerServiceNumberReadAtTheTap) {
    ContactsPlace place(kBook);
    auto* screen = place.open();
    platform::ui::ScopedHandOffRecorder recorder;
    platform::UserDefaults::standard().setString(keys::KefuCall, "4008001234");
    auto* list = screen->dataTableView();
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    // On touch-down already.
    ASSERT_EQ(recorder.sink().urls().size(), 1);
    EXPECT_EQ(recorder.sink().urls()[0].toString(), "tel:4008001234");
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    EXPECT_EQ(place.nav->topViewController(), screen);
}

TEST(ContactsTab, ANumberNoProgramDialsIsToldAndTheServiceRowKeepsNoSelection) {
    for (bool dialled : {false, true}) {
        ContactsPlace place(kBook);
        auto* screen = place.open();
        platform::ui::ScopedHandOffRecorder recorder;
        recorder.sink().setAccepts(dialled);
        platform::ui::Toast::clearShownTexts();
        platform::UserDefaults::standard().setString(keys::KefuCall, "4008001234");
        auto* list = screen->dataTableView();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        ASSERT_EQ(recorder.sink().urls().size(), 1);
        EXPECT_EQ(platform::ui::Toast::shownTexts(),
                  dialled ? QStringList() : QStringList{"没有可以拨打 4008001234 的程序"});
        EXPECT_FALSE(list->selectionModel()->hasSelection()) << dialled;
        EXPECT_EQ(place.nav->topViewController(), screen);
    }
}

// The configuration's "phone" was empty: no number to hand on, and the toast says so.
TEST(ContactsTab, TheHeaderButtonWithoutANumberSaysSoAndHandsNothingOn) {
    ContactsPlace place(kBook);
    auto* screen = place.open();
    platform::ui::ScopedHandOffRecorder recorder;
    platform::ui::Toast::clearShownTexts();
    platform::UserDefaults::standard().setString(keys::KefuCall, " ");
    auto* list = screen->dataTableView();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    EXPECT_TRUE(recorder.sink().urls().isEmpty());
    EXPECT_EQ(platform::ui::Toast::shownTexts(), QStringList{"没有客服电话号码"});
}

TEST(ContactsTab, AReloadAddsOnlyNewPersonsToTheSearch) {
    ContactsPlace place(kBook);
    auto* screen = place.open();
    EXPECT_EQ(SearchCoreManager::share().contactCount(), 8);
    // One new person, one renamed: the list shows both changes; the search
    // engine keeps what it had for an id it knows.
    const int added = platform::AddressBook::createPerson("Bea", "", {"777"});
    auto renamed = *platform::AddressBook().personWithRecordId(place.ids[0]);
    renamed.firstName = "五";
    renamed.lastName = "王";
    ASSERT_TRUE(platform::AddressBook::updatePerson(renamed));

    platform::NotificationCenter::defaultCenter().post("RELOADCONTACTS");
    ASSERT_TRUE(screen->isLoading());
    ASSERT_NE(screen->HUD(), nullptr);
    EXPECT_EQ(screen->HUD()->labelText(), "正在为你更新通讯录...");
    ASSERT_TRUE(waitFor([&] { return !screen->isLoading(); }));
    settle();
    EXPECT_EQ(screen->HUD(), nullptr);
    EXPECT_EQ(place.sectionNames("B"), QStringList{"Bea"});
    EXPECT_EQ(place.sectionNames("W"), QStringList{"王五"});
    EXPECT_EQ(SearchCoreManager::share().contactCount(), 9);
    place.type("bea");
    EXPECT_EQ(place.resultNames(), QStringList{"Bea"});
    place.type("zhang");
    EXPECT_EQ(screen->searchByName(), QList<int>{place.ids[0]});
    (void)added;
}

TEST(ContactsTab, ComingBackAfterTheBookChangedLoadsItAgain) {
    ContactsPlace place(kBook);
    auto* screen = place.open();
    screen->selectListRow(screen->listModel()->headerRow(0) + 1);
    place.nav->popViewController(false);
    settle();
    EXPECT_FALSE(screen->isLoading());  // nothing changed: no reload

    // A person added and one removed while the details were shown (as the
    // dial pad's new-contact screen adds one).
    screen->selectListRow(screen->listModel()->headerRow(0) + 1);
    platform::AddressBook::createPerson("Bea", "", {"777"});
    platform::AddressBook::removePerson(place.ids[1]);
    place.nav->popViewController(false);
    settle();
    ASSERT_TRUE(waitFor([&] { return place.sectionNames("B") == QStringList{"Bea"}; }));
    EXPECT_TRUE(place.sectionNames("L").isEmpty());
    // The search engine still knows the removed person; the results do not show it.
    place.type("li");
    EXPECT_EQ(screen->searchByName(), QList<int>{place.ids[1]});
    EXPECT_TRUE(place.resultNames().isEmpty());
}

TEST(ContactsTab, AReloadFromAnotherThreadRunsOnTheMainThread) {
    ContactsPlace place(kBook);
    auto* screen = place.open();
    platform::AddressBook::createPerson("Bea", "", {"777"});
    std::thread([] { platform::NotificationCenter::defaultCenter().post("RELOADCONTACTS"); }).join();
    ASSERT_TRUE(waitFor([&] { return place.sectionNames("B") == QStringList{"Bea"}; }));
    EXPECT_FALSE(screen->isLoading());
}

// Reloads keep running on the overlay's worker while the user types and the
// list is read; what is shown is always one whole load. Run under
// AddressSanitizer by CI.
TEST(ContactsTab, SearchingAndScrollingWhileReloadsRun) {
    QList<PersonRow> many = kBook;
    for (int i = 0; i < 400; ++i)
        many.append({QStringLiteral("%1").arg(QChar(0x5F20 + i % 50)),
                     QStringLiteral("王"),
                     {QStringLiteral("1380000%1").arg(i, 4, 10, QChar('0'))}});
    ContactsPlace place(many);
    auto* screen = place.open();
    const QStringList queries{"w", "wang", "138", "1380000", "z", "an", "13800001", ""};
    for (int round = 0; round < 30; ++round) {
        if (round % 3 == 0) {
            platform::AddressBook::createPerson(QStringLiteral("New %1").arg(round), "", {"555"});
            platform::NotificationCenter::defaultCenter().post("RELOADCONTACTS");
        }
        for (const QString& query : queries) {
            screen->searchBar()->setText(query);
            for (const QString& name : place.resultNames()) ASSERT_FALSE(name.isNull());
            QCoreApplication::processEvents();
        }
        auto* model = screen->listModel();
        for (int row = 0; row < model->rowCount(); row += 37) model->index(row).data();
    }
    ASSERT_TRUE(waitFor([&] { return !screen->isLoading(); }));
    settle();
    EXPECT_EQ(screen->contents().personCount(), many.size() + 10);
    EXPECT_EQ(SearchCoreManager::share().contactCount(), many.size() + 10);
    place.type("new");
    EXPECT_EQ(place.resultNames().size(), 10);
}

}  // namespace
