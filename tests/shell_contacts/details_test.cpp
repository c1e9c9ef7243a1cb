/*
 * Drives the contact details screen and the contact row cell through a ContactsPlace fixture. Each
 * test seeds the address book, opens a person's details by record id, and checks the name label,
 * the list of numbers, the call-type choice and the hand-off links. Details are reached by
 * selecting the matching list row and settling events, after which the top of the navigation stack
 * is the details controller. Every call screen a test opens is closed with callBack and settle, so
 * the next case starts from the contacts screen.
 */
#include "ContactsPlace.h"

#include "platform/ui/ActionSheet.h"
#include "platform/ui/UrlOpener.h"
#include "shell/contacts/AddressBookCell.h"
#include "shell/contacts/AddressBookDetailViewController.h"
#include "shell/contacts/MyButton.h"

#include <QLabel>
#include <QListView>
#include <QTest>

#include "tests/support/DrawsAsTyped.h"
#include "tests/support/ScreenCalling.h"

#include <optional>

namespace {

// Opens the details of the person with the given id from the contacts list.
AddressBookDetailViewController* openDetails(ContactsPlace& place, int recordId) {
    auto* screen = place.open();
    auto* model = screen->listModel();
    // Scans every row rather than assuming a row index, because section headers and sorting decide
    // where the person lands. If no row matches, nothing is selected and the cast below returns
    // null, which each caller catches with ASSERT_NE. If several rows match, the last one is
    // selected.
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row).data(ContactListModel::RecordIdRole).toInt() == recordId) screen->selectListRow(row);
    settle();
    // qobject_cast yields null when the top screen is anything other than a details controller.
    return qobject_cast<AddressBookDetailViewController*>(place.nav->topViewController());
}

TEST(ContactDetails, ShowsTheStoredNameAndTheNumbersAsStoredInOrder) {
    ContactsPlace place({{"三", "张", {"138-0013-8000", "+86 10 5432 1000", "4008001234"}}});
    auto* details = openDetails(place, place.ids[0]);
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->title(), "张三");
    EXPECT_EQ(details->PeoName()->text(), "张三");
    // The numbers stay in their stored formatting and order, with no normalising on display.
    EXPECT_EQ(details->phoneList(), (QStringList{"138-0013-8000", "+86 10 5432 1000", "4008001234"}));
    EXPECT_EQ(details->numbersView()->model()->rowCount(), 3);
    EXPECT_TRUE(place.nav->isNavigationBarHidden());

    // A number added meanwhile shows on coming back; a reload of the list
    // behind the screen leaves its person alone.
    auto person = *platform::AddressBook().personWithRecordId(place.ids[0]);
    person.phones << "555";
    ASSERT_TRUE(platform::AddressBook::updatePerson(person));
    platform::NotificationCenter::defaultCenter().post("RELOADCONTACTS");
    // The wait lets the reload finish first, so it cannot land between the appearance calls below.
    ASSERT_TRUE(waitFor([&] { return !place.screen->isLoading(); }));
    // The false pair plays the screen going away and the true pair plays it coming back, both
    // without animation. The count of 4 (3 stored numbers plus "555") can only come from
    // re-reading the person when the screen appears.
    details->beginAppearance(false, false);
    details->endAppearance(false, false);
    details->beginAppearance(true, false);
    details->endAppearance(true, false);
    EXPECT_EQ(details->phoneList().size(), 4);
    // The reload of the list behind the screen did not swap or blank the person it holds.
    EXPECT_EQ(details->aPerson().compositeName(), "张三");

    details->backTohome();
    settle();
    EXPECT_EQ(place.nav->topViewController(), place.screen);
}

TEST(ContactDetails, ANameWithMarkupIsShownAsTyped) {
    const std::pair<const char*, const char*> names[] = {
        {"<font color=red size=6>三</font>", "张"},
        {"<img src=\"/some/local/file.png\">", "李"},
        {"&lt;b&gt;", "<b>王</b>"},
    };
    // Each name gets a fresh place, so nothing from one case carries into the next.
    for (const auto& [first, last] : names) {
        ContactsPlace place({{first, last, {"13800138000"}}});
        auto* details = openDetails(place, place.ids[0]);
        ASSERT_NE(details, nullptr) << first;
        // The label may hold the whole composite name or only its beginning when elided.
        const QString shown = details->PeoName()->text();
        EXPECT_TRUE(isTypedOrItsBeginning(shown, details->aPerson().compositeName())) << shown.toStdString();
        // The stored name keeps the raw markup, so nothing was stripped or escaped on the way in.
        EXPECT_TRUE(details->aPerson().compositeName().contains(QString::fromUtf8(first))) << first;
        EXPECT_TRUE(drawsAsTyped(details->PeoName())) << first;
    }
}

TEST(ContactDetails, ALongNameEndsInAnEllipsisAndTheCallKeepsItWhole) {
    const QString given = QStringLiteral("娜娜娜娜娜娜娜娜娜娜娜娜娜娜娜娜娜娜娜娜");
    ContactsPlace place({{given, "欧阳", {"13800138000"}}});
    // A value of "1" makes a number tap raise the call-type sheet. The cases at
    // CallsThroughTheCallTypeChoice show that an absent key or "0" calls back without asking.
    platform::UserDefaults::standard().setString(keys::DirectDial, "1");
    auto* details = openDetails(place, place.ids[0]);
    ASSERT_NE(details, nullptr);
    QLabel* name = details->PeoName();
    const QString whole = QStringLiteral("欧阳") + given;
    // The twenty given characters plus the two family characters are too wide for the label, so
    // its text must end in U+2026.
    ASSERT_TRUE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString();
    // Once the ellipsis is dropped, the rest must be a prefix of the whole name, so the cut
    // happens only at the end.
    EXPECT_TRUE(whole.startsWith(name->text().chopped(1)));
    EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->width());
    // Whole characters only: the text drawn ends before the label does.
    const QImage picture = name->grab().toImage();
    // The top-right pixel is taken as the background. Every pixel in the last column must match
    // it, so no glyph is clipped at the right edge.
    const QRgb background = picture.pixel(picture.width() - 1, 0);
    for (int y = 0; y < picture.height(); ++y) EXPECT_EQ(picture.pixel(picture.width() - 1, y), background) << y;
    details->selectRow(0);
    // Answer 1 picks call-back, matching the {"1", 1, CallBack} case below.
    ASSERT_NO_FATAL_FAILURE(answerCallTypeChoice(1));
    auto* call = place.openScreen();
    ASSERT_NE(call, nullptr);
    // The call screen receives the full name, not the elided label text.
    EXPECT_EQ(call->name(), whole);
    call->callBack();
    settle();
}

TEST(ContactDetails, CallsThroughTheCallTypeChoice) {
    struct Case {
        const char* directDial;                // nullptr: absent
        int answer;                            // -1: no sheet expected
        std::optional<CallType> expectedType;  // none: no call
    } cases[] = {
        {nullptr, -1, CallType::CallBack}, {"0", -1, CallType::CallBack}, {"1", 0, CallType::Direct},
        {"1", 1, CallType::CallBack},      {"1", 2, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        ContactsPlace place({{"三", "张", {"138-0013-8000", "+86 139 1234 5678"}}});
        auto& defaults = platform::UserDefaults::standard();
        // An absent key is made by removing it, so that case differs from an explicit "0".
        c.directDial ? defaults.setString(keys::DirectDial, c.directDial) : defaults.remove(keys::DirectDial);
        auto* details = openDetails(place, place.ids[0]);
        ASSERT_NE(details, nullptr);
        auto* numbers = details->numbersView();
        // Clicks the centre of the second row, so the chosen number is "+86 139 1234 5678".
        QTest::mouseClick(numbers->viewport(), Qt::LeftButton, {},
                          numbers->visualRect(numbers->model()->index(1, 0)).center());
        // callNum keeps the stored formatting, spaces and plus included.
        EXPECT_EQ(details->callNum(), "+86 139 1234 5678");
        ASSERT_NO_FATAL_FAILURE(answerCallTypeChoice(c.answer));
        auto* call = place.openScreen();
        // Answer 2 dismisses the sheet without a call, so no call screen opens.
        if (!c.expectedType) {
            EXPECT_EQ(call, nullptr);
            continue;
        }
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(call->dialType(), c.expectedType);
        // The number handed to the call screen loses its plus and spaces: "+86 139 1234 5678"
        // becomes "8613912345678".
        EXPECT_EQ(call->number(), "8613912345678");
        EXPECT_EQ(call->name(), "张三");
        call->callBack();
        settle();
    }
}

TEST(ContactDetails, TheEditSheetOnlyCloses) {
    ContactsPlace place({{"三", "张", {"1380013800"}}});
    auto* details = openDetails(place, place.ids[0]);
    ASSERT_NE(details, nullptr);
    details->bianji();
    auto sheets = platform::ui::ActionSheet::visibleSheets();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0]->title(), "");
    EXPECT_EQ(sheets[0]->buttonTitles(), (QStringList{"编辑联系人", "取消"}));
    // Even the first button only closes the sheet: the details screen stays on top and no call
    // screen opens.
    sheets[0]->clickButtonAtIndex(0);
    settle();
    EXPECT_TRUE(platform::ui::ActionSheet::visibleSheets().isEmpty());
    EXPECT_EQ(place.nav->topViewController(), details);
    EXPECT_EQ(place.openScreen(), nullptr);
}

TEST(ContactRow, MessageAndShareOpenOneValidSmsLink) {
    const struct {
        const char* number;
        const char* link;
    } cases[] = {
        {"13800138000", "sms://13800138000"},
        {"138-0013-8000", "sms://138-0013-8000"},
        {"+86 138 0013 8000", "sms:%2B86%20138%200013%208000"},
        {"+8613800138000", "sms:%2B8613800138000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        CallPlace place;
        // The recorder captures the URLs handed off by the buttons instead of opening them.
        platform::ui::ScopedHandOffRecorder recorder;
        AddressBookCell cell(screenCalling());
        cell.phoneNum = c.number;
        cell.phoneName = "张三";
        QTest::mouseClick(cell.mailButton(), Qt::LeftButton);
        QTest::mouseClick(cell.shareButton(), Qt::LeftButton);
        const auto urls = recorder.sink().urls();
        // Each of the two clicks must hand off exactly one URL.
        ASSERT_EQ(urls.size(), 2);
        for (const QUrl& url : urls) {
            EXPECT_TRUE(url.isValid());
            EXPECT_EQ(url.toString(QUrl::FullyEncoded), c.link);
        }
        const QUrl parsed(QString::fromLatin1(c.link));
        EXPECT_EQ(parsed.host().isEmpty() ? parsed.path() : parsed.host(), c.number);
    }
}

TEST(ContactRow, TheTappedButtonAloneTurnsOrange) {
    CallPlace place;
    platform::ui::ScopedHandOffRecorder recorder;
    AddressBookCell cell(screenCalling());
    cell.phoneNum = "13800138000";
    cell.phoneName = "张三";
    // Collects which of the three button tags are selected; 120 is the call button, 121 mail and
    // 122 share.
    auto selected = [&] {
        QList<int> tags;
        for (int tag : {120, 121, 122})
            if (cell.buttonWithTag(tag)->isSelected()) tags << tag;
        return tags;
    };
    EXPECT_EQ(selected(), QList<int>{120});  // the call button starts selected
    EXPECT_EQ(cell.callButton()->text(), "打电话");
    EXPECT_EQ(cell.mailButton()->text(), "发信息");
    EXPECT_EQ(cell.shareButton()->text(), "分享");
    QTest::mouseClick(cell.shareButton(), Qt::LeftButton);
    EXPECT_EQ(selected(), QList<int>{122});
    // The selected button's title turns orange and the deselected ones go back to black.
    EXPECT_EQ(cell.shareButton()->titleColor(), QColor(255, 127, 0));
    EXPECT_EQ(cell.callButton()->titleColor(), QColor(Qt::black));
    QTest::mouseClick(cell.mailButton(), Qt::LeftButton);
    EXPECT_EQ(selected(), QList<int>{121});

    // With this key set, tapping the call button raises the call-type sheet.
    platform::UserDefaults::standard().setString(keys::DirectDial, "1");
    QTest::mouseClick(cell.callButton(), Qt::LeftButton);
    EXPECT_EQ(selected(), QList<int>{120});
    const auto sheets = platform::ui::ActionSheet::visibleSheets();
    ASSERT_EQ(sheets.size(), 1);
    // Index 1 chooses call-back, as the dialType check confirms.
    sheets[0]->clickButtonAtIndex(1);
    auto* call = place.openScreen();
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->dialType(), CallType::CallBack);
    EXPECT_EQ(call->name(), "张三");
    call->callBack();
    settle();

    // The title and image rectangles are fixed whatever content rectangle is passed in: a 500×500
    // content rectangle and an empty one both give the fixed rectangles shown.
    EXPECT_EQ(MyButton::titleRectForContentRect({0, 0, 500, 500}), QRect(50, 5, 60, 25));
    EXPECT_EQ(MyButton::imageRectForContentRect({}), QRect(10, 5, 30, 30));
}

}  // namespace
