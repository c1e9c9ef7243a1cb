/*
 * Checks the dial-pad screen as the user meets it: search-as-you-type rows, the history coming
 * back once the display is empty, the call button's balance gate and recorded name, the call-type
 * sheet on a row tap, the new-person form, and the layout under a tab bar. Each test builds its
 * own CallPlace and screen, either through DialPad or by hand inside a TabBarController. The
 * seeded address book is indexed once per process by ensureAddressBook. UserDefaults, BrevinDAO
 * and the MainTabScreen index hook are process-wide, so a test that sets the hook clears it again
 * at the end of each loop pass.
 */
#include "DialPlace.h"

#include "platform/ui/ActionSheet.h"
#include "platform/ui/NavigationController.h"
#include "shell/call/MainTabScreen.h"
#include "shell/dialpad/ContactCell.h"
#include "shell/dialpad/ContactResultsModel.h"
#include "shell/dialpad/DialPadBanner.h"
#include "shell/dialpad/KeyboardView.h"
#include "shell/dialpad/KeyboardViewController.h"
#include "shell/dialpad/NewPersonViewController.h"
#include "shell/history/CallRecordViewController.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

namespace {

// Each step appends digits to what the display already holds. After one and two digits all four
// numbers are listed; a person with two numbers gives two rows.
TEST(DialPadScreen, SearchAsYouTypeListsOneRowPerNumberWithTheDigitsMarked) {
    CallPlace place;
    DialPad pad(place);
    struct Step {
        const char* typed;  // added to what is there
        QStringList rows;
    } steps[] = {
        {"5", {"张 三:13800138000", "张 三:010 5432 1000", "Smith Alice:1 555 0199", "李 四:13912345678"}},
        {"4", {"张 三:13800138000", "张 三:010 5432 1000", "Smith Alice:1 555 0199", "李 四:13912345678"}},
        {"3", {"张 三:13800138000", "张 三:010 5432 1000"}},  // a third digit replaces the list
        {"9", {}},
    };
    // rowsArrive waits until the rows were found for the whole display text, so the checks below
    // never read rows of an older text.
    for (const auto& step : steps) {
        pad.type(step.typed);
        ASSERT_TRUE(pad.rowsArrive());
        EXPECT_EQ(pad.rows(), step.rows) << pad.screen->keyboardView()->text().toStdString();
        EXPECT_EQ(pad.screen->dataTableView()->model()->rowCount(), step.rows.size());
        EXPECT_TRUE(pad.screen->dataTableView()->isVisible());
        EXPECT_FALSE(pad.screen->isHistoryShown());
        EXPECT_TRUE(pad.screen->callBar()->isVisible());
    }
    // The typed digits are marked in a number that holds them; a match by
    // name marks nothing in the number.
    pad.screen->keyboardView()->setNewTitle("5432");
    // setNewTitle replaces the whole display text instead of appending keys, and the lookup still
    // runs for it.
    ASSERT_TRUE(pad.rowsArrive());
    // "5432" only matches 张 三's second number, which is row 1.
    ASSERT_EQ(pad.screen->dataTableView()->model()->rowCount(), 2);
    EXPECT_EQ(pad.shown(1, Qt::DisplayRole).toString(), "张 三");
    EXPECT_EQ(pad.shown(1, ContactResultsModel::PhoneRole).toString(), "010 5432 1000");
    EXPECT_EQ(pad.shown(1, ContactResultsModel::TypedRole).toString(), "5432");
    // matchRange returns {start, length}: in "010 5432 1000" the digits "5432" begin at index 4
    // and run 4 characters. A missing match and an empty typed text both give {-1, 0}.
    EXPECT_EQ(ContactCell::matchRange("010 5432 1000", "5432"), (QPair<int, int>{4, 4}));
    EXPECT_EQ(ContactCell::matchRange("13912345678", "5474"), (QPair<int, int>{-1, 0}));
    EXPECT_EQ(ContactCell::matchRange("13912345678", ""), (QPair<int, int>{-1, 0}));
}

// Two backspaces empty "13"; with nothing typed the list and the call bar go away, but the history
// stays hidden until the pad is toggled.
TEST(DialPadScreen, DeletingToEmptyBringsTheHistoryBackWhenThePadIsHidden) {
    CallPlace place;
    DialPad pad(place);
    pad.type("13");
    EXPECT_FALSE(pad.screen->isHistoryShown());
    pad.screen->keyboardView()->deletePhoneNumber();
    pad.screen->keyboardView()->deletePhoneNumber();
    pad.screen->keyboardView()->buttonTouchUpOutside();
    EXPECT_TRUE(pad.screen->rows().isEmpty());
    EXPECT_FALSE(pad.screen->isHistoryShown());  // back in the screen but hidden
    EXPECT_FALSE(pad.screen->callBar()->isVisible());
    pad.screen->showKeyboard();  // the dial-pad tab selected again: the pad slides down
    // The first showKeyboard slides the keys down, which is what puts the history in sight.
    EXPECT_FALSE(pad.screen->keyboardView()->blnShowKeyboard());
    EXPECT_TRUE(pad.screen->isHistoryShown());
    EXPECT_TRUE(pad.screen->callRecords()->view()->isVisible());
    // A second showKeyboard brings the keys back up and hides the history again.
    pad.screen->showKeyboard();
    EXPECT_FALSE(pad.screen->isHistoryShown());
}

// Each case gets a fresh place and pad. A null money leaves keys::Money as the fresh place has it.
// The expectations show that "0" blocks the call with a toast while "0.00" does not.
TEST(DialPadScreen, CallButtonGateNameLookupAndCallBack) {
    struct Case {
        const char* typed;
        const char* money;
        const char* toast;
        const char* name;  // recorded name; nullptr: no call
    } cases[] = {
        {"13800138000", nullptr, nullptr, "张 三"},        // a number of a contact: its name
        {"13700000000", nullptr, nullptr, "13700000000"},  // no contact: the number itself
        {"13800138000", "0", "余额不足,请充值后再使用!", nullptr},
        {"13800138000", "0.00", nullptr, "张 三"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        CallPlace place;
        DialPad pad(place);
        // Set before typing, so the gate reads it when the button is clicked.
        if (c.money) platform::UserDefaults::standard().setString(keys::Money, c.money);
        pad.type(c.typed);
        pad.screen->callButton()->click();
        // One record per placed call; a blocked call writes none.
        const auto records = BrevinDAO::sharedInstance().loadAllCallRecrod();
        if (c.name) {
            ASSERT_EQ(records.size(), 1);
            EXPECT_EQ(records[0].phoneNum, c.typed);
            EXPECT_EQ(records[0].phoneName, c.name);
            ASSERT_NE(place.openScreen(), nullptr);
            // Without keys::DirectDial no sheet is offered, and the call screen opens in call-back
            // mode.
            EXPECT_EQ(place.openScreen()->dialType(), CallType::CallBack);  // no "DirectDial": call-back at once
            EXPECT_EQ(pad.screen->keyboardView()->text(), "");              // placing the call empties the pad
            place.openScreen()->callBack();
        } else {
            EXPECT_TRUE(records.isEmpty());
            EXPECT_EQ(place.openScreen(), nullptr);
        }
        // The toast is only checked where a case names one; the other cases leave the shown texts
        // unchecked.
        if (c.toast) {
            EXPECT_EQ(platform::ui::Toast::shownTexts(), QStringList{c.toast});
        }
        // Lets deferred work of this case finish before the next case builds its place.
        settle();
    }
}

// DirectDial "1" makes a row tap offer the call-type sheet instead of calling at once.
TEST(DialPadScreen, RowTapOffersTheSheetAndCallsWithTheRowsName) {
    CallPlace place;
    platform::UserDefaults::standard().setString(keys::DirectDial, "1");
    platform::UserDefaults::standard().setString(keys::Money, "0");  // rows skip the balance gate
    DialPad pad(place);
    pad.type("97");
    ASSERT_TRUE(pad.rowsArrive());
    ASSERT_EQ(pad.screen->dataTableView()->model()->rowCount(), 2);
    // "97" lists two rows, and row 1 is 张 三's "010 5432 1000".
    pad.screen->selectRow(1);
    const auto sheets = platform::ui::ActionSheet::visibleSheets();
    ASSERT_EQ(sheets.size(), 1);
    // Button 0 is the direct call, as the dialType check below shows.
    sheets[0]->clickButtonAtIndex(0);
    ASSERT_NE(place.openScreen(), nullptr);
    EXPECT_EQ(place.openScreen()->dialType(), CallType::Direct);
    // The dialled number carries only the digits of the row's number, without its spaces.
    EXPECT_EQ(place.openScreen()->number(), "01054321000");
    // The call reaches place.calls() only once 500 ms of the test clock have passed.
    place.clock->advance(500);
    EXPECT_EQ(place.calls(), QStringList{"01054321000"});
    // The record takes the row's contact name, not the number.
    EXPECT_EQ(BrevinDAO::sharedInstance().loadAllCallRecrod().value(0).phoneName, "张 三");
}

// Both saving and cancelling must run the index hook exactly once and dismiss the form. Only a
// save makes the number findable in the index.
TEST(DialPadScreen, AddContactOpensTheNewPersonScreenAndUpdatesTheIndexEitherWay) {
    for (bool save : {false, true}) {
        CallPlace place;
        int updates = 0;
        // The hook re-reads the index, so a saved person is found by loadContactByCode afterwards.
        MainTabScreen::setIndexUpdate([&] {
            ++updates;
            BrevinDAO::sharedInstance().initBrevinData(nullptr);
        });
        DialPad pad(place);
        pad.type("13566667777");
        pad.screen->keyboardView()->addButton()->click();
        auto* nav = qobject_cast<platform::ui::NavigationController*>(pad.screen->presentedViewController());
        ASSERT_NE(nav, nullptr);
        auto* form = qobject_cast<NewPersonViewController*>(nav->topViewController());
        ASSERT_NE(form, nullptr);
        // The form opens with the typed number already in its phone field.
        EXPECT_EQ(form->phoneEdit()->text(), "13566667777");
        if (save) {
            form->lastNameEdit()->setText("王");
            form->firstNameEdit()->setText("五");
            form->save();
        } else {
            form->cancel();
        }
        settle();
        EXPECT_EQ(updates, 1);
        EXPECT_EQ(pad.screen->presentedViewController(), nullptr);
        const auto found = BrevinDAO::sharedInstance().loadContactByCode("13566667777", true);
        // found counts only when it is non-null and not empty, and that must happen exactly when
        // the person was saved.
        EXPECT_EQ(found && !found->isEmpty(), save);
        // The hook captures updates by reference, and updates ends with this loop pass, so the
        // hook is cleared before the next pass or test.
        MainTabScreen::setIndexUpdate({});
    }
}

}  // namespace

#include "platform/ui/TabBarController.h"
#include "tests/support/IndexSearch.h"
#include "tests/support/ScreenCalling.h"

namespace {

// Here the screen sits in a navigation controller inside the first tab, unlike DialPad, which
// places it directly in the window.
TEST(DialPadScreen, AsTheFirstTabTheCallBarCoversTheTabBarAndTheNavigationBarIsHidden) {
    CallPlace place;
    ensureAddressBook();
    auto* tabs = new platform::ui::TabBarController;
    auto* pad = new KeyboardViewController(place.services, screenCalling(), indexSearch());
    auto* nav = new platform::ui::NavigationController(pad);
    tabs->setViewControllers({nav, new platform::ui::ViewControllerBase});
    place.window.setRootViewController(tabs);
    settle();
    EXPECT_TRUE(nav->isNavigationBarHidden());
    EXPECT_TRUE(pad->keyboardView()->blnShowKeyboard());
    // Tag 0 types "1"; any text brings the call bar up.
    pad->keyboardView()->keyDown(0);
    QWidget* bar = pad->callBar();
    ASSERT_NE(bar, nullptr);
    // The bar is reparented onto the tab controller's view, so it can sit over the tab bar.
    EXPECT_EQ(bar->parentWidget(), tabs->view());
    EXPECT_TRUE(bar->isVisible());
    // The bar is 49 high, spans the whole width and ends at the bottom of the tab view.
    EXPECT_EQ(bar->geometry(), QRect(0, tabs->view()->height() - 49, tabs->view()->width(), 49));
    // The pad's keys end above the tab bar.
    const QPoint padBottom = pad->keyboardView()->mapTo(tabs->view(), QPoint(0, pad->keyboardView()->height()));
    EXPECT_LE(padBottom.y(), tabs->view()->height() - 49);
    // Another tab: the bar goes with the dial pad.
    tabs->setSelectedIndex(1);
    settle();
    // Selecting tab 1 hides the bar together with the dial pad.
    EXPECT_FALSE(bar->isVisible());
}

}  // namespace

#include <QDir>

namespace {

// Back from the new-person form (saved or cancelled) the pad still holds
// the typed number: the call bar covers the tab bar and the matches of
// that number are listed, as before the form, and stay through a backspace.
TEST(DialPadScreen, BackFromTheNewPersonFormThePadShowsWhatBelongsToItsDigits) {
    // Each pass builds the tab layout from scratch; the hook re-reads the index so a saved person
    // can be searched.
    for (bool save : {false, true}) {
        SCOPED_TRACE(save);
        CallPlace place;
        MainTabScreen::setIndexUpdate([] { BrevinDAO::sharedInstance().initBrevinData(nullptr); });
        ensureAddressBook();
        place.window.resize(320, 480);
        auto* tabs = new platform::ui::TabBarController;
        auto* pad = new KeyboardViewController(place.services, screenCalling(), indexSearch());
        tabs->setViewControllers({new platform::ui::NavigationController(pad), new platform::ui::ViewControllerBase});
        place.window.setRootViewController(tabs);
        settle();
        const QString number = QStringLiteral("13600002222");
        // The tag mapping for digits: '0' is tag 10 and other digits are their value minus one;
        // this number holds no '*' or '#'.
        for (QChar digit : number) pad->keyboardView()->keyDown(digit == '0' ? 10 : digit.digitValue() - 1);
        ASSERT_TRUE(waitedFor("the rows of the number", [&] { return pad->rowsText() == number; }));

        pad->keyboardView()->addButton()->click();
        auto* nav = qobject_cast<platform::ui::NavigationController*>(pad->presentedViewController());
        ASSERT_NE(nav, nullptr);
        auto* form = qobject_cast<NewPersonViewController*>(nav->topViewController());
        ASSERT_NE(form, nullptr);
        if (save) {
            form->lastNameEdit()->setText("周");
            form->firstNameEdit()->setText("二");
            form->save();
        } else {
            form->cancel();
        }
        settle();
        ASSERT_EQ(pad->presentedViewController(), nullptr);
        EXPECT_EQ(pad->keyboardView()->text(), number);
        // No seeded contact holds 13600002222, so a cancel leaves no matches and a save leaves
        // exactly the new person.
        const QStringList found = save ? QStringList{"周 二:13600002222"} : QStringList{};
        auto rows = [&] {
            QStringList out;
            for (const Contact& c : pad->rows()) out << c.name + ":" + c.phone;
            return out;
        };
        ASSERT_TRUE(waitedFor("the matches of the number after the form", [&] {
            return pad->rowsText() == number && rows() == found;
        })) << rows().join(",").toStdString();
        EXPECT_TRUE(pad->callBar()->isVisible());
        EXPECT_TRUE(pad->callButton()->isVisible());
        EXPECT_TRUE(pad->dataTableView()->isVisible());
        EXPECT_FALSE(pad->isHistoryShown());
        // The banner's view may not exist; its visibility is only checked when it does.
        if (QWidget* banner = pad->banner()->bgView()) {
            EXPECT_FALSE(banner->isVisible());
        }
        if (save) {
            // The picture goes to PHONE_SHOTS_DIR when it is set, otherwise to phone-shots under
            // the temp directory.
            const QString folder = qEnvironmentVariable("PHONE_SHOTS_DIR", QDir::temp().filePath("phone-shots"));
            QDir().mkpath(folder);
            EXPECT_TRUE(place.window.grab().save(QDir(folder).filePath("dial-pad-after-new-person.png")));
        }

        // One backspace leaves "1360000222", and the expectations require the same matches for it.
        pad->keyboardView()->deletePhoneNumber();
        ASSERT_TRUE(waitedFor("the matches after a backspace", [&] {
            return pad->rowsText() == number.chopped(1) && rows() == found;
        })) << rows().join(",").toStdString();
        EXPECT_TRUE(pad->callBar()->isVisible());
        EXPECT_TRUE(pad->dataTableView()->isVisible());
        // Cleared so the next pass or test starts without this hook.
        MainTabScreen::setIndexUpdate({});
    }
}

}  // namespace
