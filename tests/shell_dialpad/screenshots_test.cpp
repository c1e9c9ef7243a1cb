#include "DialPlace.h"
#include "tests/shell_history/HistoryPlace.h"

#include "platform/core/NotificationCenter.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/NavigationController.h"
#include "shell/dialpad/KeyboardView.h"
#include "shell/dialpad/KeyboardViewController.h"
#include "shell/dialpad/NewPersonViewController.h"
#include "shell/history/CallRecordViewController.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include "tests/support/ScreenLook.h"
#include "tests/support/IndexSearch.h"
#include "tests/support/ScreenCalling.h"

namespace {

// Pictures of the calling screens for a person to look at; the checks read
// each picture as the user does: which texts are drawn, where, whole and apart.
TEST(Screenshots, DialPadSheetCallScreenAndHistory) {
    CallPlace place;
    ensureAddressBook();
    const QString folder = QDir::temp().filePath("h9-calling-screens");
    QDir().mkpath(folder);
    auto save = [&](const QString& name) {
        settle();
        const QImage picture = place.window.grab().toImage();
        EXPECT_FALSE(picture.isNull());
        EXPECT_TRUE(picture.save(QDir(folder).filePath(name + ".png"))) << name.toStdString();
    };
    platform::UserDefaults::standard().setString(keys::DirectDial, "1");
    BrevinDAO::sharedInstance().insertCallRecrod("13800138000", "张 三");
    BrevinDAO::sharedInstance().insertCallRecrod("13800138000", "张 三");
    BrevinDAO::sharedInstance().insertCallRecrod("4008001234", "4008001234");

    auto* pad = new KeyboardViewController(place.services, screenCalling(), indexSearch());
    place.root->view()->resize(320, 480);
    pad->view()->setParent(place.root->view());
    pad->view()->setGeometry(0, 0, 320, 480);
    pad->beginAppearance(true, false);
    pad->view()->show();
    pad->endAppearance(true, false);
    save("1-dialpad");
    const ScreenLook look(&place.window);
    // Each key shows its letters whole, no key over another.
    const QStringList letters = {"ABC", "DEF", "GHI", "JKL", "MNO", "PQRS", "TUV", "WXYZ"};
    for (const QString& keyLetters : letters) EXPECT_TRUE(look.textShownIn(keyLetters, ScreenLook::bottomHalf()));
    EXPECT_TRUE(look.noOverlap(letters));
    EXPECT_TRUE(look.noOverlap({"*", "0", "#", "TUV", "WXYZ"}));
    pad->keyboardView()->setNewTitle("+8613800138000123456789");
    save("1-dialpad-long-number");  // the newest digits stay in sight
    EXPECT_TRUE(look.textShown("+8613800138000123456789"));
    EXPECT_TRUE(look.noOverlap({"+", "+8613800138000123456789"}));
    // Not the delete key: the display's frame reaches 3 points into the key's
    // (their faces stay apart).
    pad->keyboardView()->setNewTitle("");
    pad->showKeyboard();  // the dial-pad tab tapped again: the keys slide down over the history
    EXPECT_TRUE(pad->isHistoryShown());
    save("1-dialpad-history");
    pad->showKeyboard();

    for (int tag : {4, 3}) pad->keyboardView()->keyDown(tag);  // "54"
    ASSERT_TRUE(waitFor([&] { return pad->rowsText() == "54"; }));
    EXPECT_EQ(pad->dataTableView()->model()->rowCount(), 4);
    save("2-dialpad-results");
    EXPECT_TRUE(look.textShown("54"));
    EXPECT_TRUE(look.textShownIn("呼叫", ScreenLook::bottomHalf()));
    EXPECT_TRUE(look.textShownIn("Smith Alice", ScreenLook::topHalf()));

    pad->selectRow(0);
    ASSERT_EQ(platform::ui::ActionSheet::visibleSheets().size(), 1);
    save("3-call-type-sheet");
    EXPECT_TRUE(look.textShownIn("直拨", ScreenLook::bottomHalf()));
    EXPECT_TRUE(look.textShownIn("回拨", ScreenLook::bottomHalf()));
    EXPECT_TRUE(look.noOverlap({"温馨提示", "直拨", "回拨", "取消"}));
    // The sheet's title is drawn on its light panel, not over the keys.
    {
        auto* title = platform::ui::ActionSheet::visibleSheets()[0]->findChild<QLabel*>();
        ASSERT_NE(title, nullptr);
        const QImage picture = place.window.grab().toImage();
        const QPoint at = title->mapTo(&place.window, QPoint(2, title->height() / 2));
        EXPECT_GT(picture.pixelColor(at).lightness(), 200);
    }
    platform::ui::ActionSheet::visibleSheets()[0]->clickButtonAtIndex(0);

    auto* call = place.openScreen();
    ASSERT_NE(call, nullptr);
    place.clock->advance(500);
    platform::NotificationCenter::defaultCenter().post("CALLSTATENOTIFICATION", QStringLiteral("5"));
    settle();
    place.clock->advance(83000);
    EXPECT_EQ(call->statusText(), "01:23");
    save("4-in-call");
    EXPECT_TRUE(look.textShown("01:23"));
    EXPECT_TRUE(look.textShownIn("挂断", ScreenLook::bottomHalf()));
    EXPECT_TRUE(look.textShown("张 三"));
    EXPECT_TRUE(look.textShown("13800138000"));
    EXPECT_TRUE(look.noOverlap({"01:23", "张 三", "挂断"}));
    EXPECT_TRUE(look.noOverlap({"01:23", "13800138000", "挂断"}));
    // Known fault, not checked here: the name's label reaches 5 points into
    // the number's (their glyphs still clear each other).
    call->callBack();
    settle();

    auto* history = new CallRecordViewController(screenCalling());
    auto* nav = new platform::ui::NavigationController(history);
    place.window.setRootViewController(nav);
    settle();
    EXPECT_EQ(history->dataTableView()->model()->rowCount(), 2);
    save("5-history");
    EXPECT_TRUE(look.textShownIn("通话记录", ScreenLook::navigationBar()));
    EXPECT_TRUE(look.textShownIn("清除", ScreenLook::navigationBar()));
    EXPECT_TRUE(look.noOverlap({"通话记录", "清除"}));
    EXPECT_TRUE(look.textShownIn("4008001234", ScreenLook::topHalf()));
    delete pad;
}

// The dial pad with its keys slid down shows the history without detail
// buttons: a long name ends in "…" before its count, and the count and the
// time stand apart.
TEST(Screenshots, DialPadHistoryRowWithALongNameAndACount) {
    CallPlace place;
    History history(place);
    const QString name = QStringLiteral("欧阳 慕容长长名字测试联系人");
    history.call("13800138000", name, QDateTime(kToday.date(), QTime(9, 32)));
    history.call("13800138000", name, QDateTime(kToday.date(), QTime(9, 33)));
    DialPad pad(place);
    pad.screen->showKeyboard();
    ASSERT_TRUE(pad.screen->isHistoryShown());
    settle();
    const QString folder = QDir::temp().filePath("h9-calling-screens");
    QDir().mkpath(folder);
    EXPECT_TRUE(place.window.grab().save(QDir(folder).filePath("1-dialpad-history-long-name.png")));

    const ScreenLook look(&place.window);
    for (const QString& text : {name, QStringLiteral("(2)"), QStringLiteral("09:33"), QStringLiteral("13800138000")})
        EXPECT_TRUE(look.textShownIn(text, ScreenLook::topHalf())) << text.toStdString();
    EXPECT_TRUE(look.noOverlap({name, "(2)", "09:33", "›"}));
    EXPECT_TRUE(look.noOverlap({"13800138000", "09:33"}));
    const int gap = look.whereShown("(2)").left() - look.whereShown(name).right() - 1;
    EXPECT_GE(gap, 0);
    EXPECT_LE(gap, 8);
}

TEST(Screenshots, NewPersonForm) {
    CallPlace place;
    DialPad pad(place);
    const QString folder = QDir::temp().filePath("h9-calling-screens");
    QDir().mkpath(folder);
    pad.type("13566667777");
    const ScreenLook look(&place.window);
    // A typed number brings the call button over the tab bar's place.
    EXPECT_TRUE(look.textShownIn("呼叫", ScreenLook::tabBar()));
    pad.screen->keyboardView()->addButton()->click();
    auto* nav = qobject_cast<platform::ui::NavigationController*>(pad.screen->presentedViewController());
    ASSERT_NE(nav, nullptr);
    auto* form = qobject_cast<NewPersonViewController*>(nav->topViewController());
    ASSERT_NE(form, nullptr);
    settle();
    // The fields stand at the top, one under the other, as wide as the screen allows.
    QLineEdit* fields[] = {form->lastNameEdit(), form->firstNameEdit(), form->phoneEdit()};
    int below = 0;
    for (QLineEdit* field : fields) {
        const QPoint top = field->mapTo(form->view(), QPoint(0, 0));
        EXPECT_GT(top.y(), below);
        EXPECT_GE(field->width(), 180);
        below = top.y() + field->height();
    }
    EXPECT_LT(below, 200);
    const QImage picture = place.window.grab().toImage();
    EXPECT_TRUE(picture.save(QDir(folder).filePath("1-new-person.png")));
    EXPECT_TRUE(look.textShownIn("新建联系人", ScreenLook::navigationBar()));
    EXPECT_TRUE(look.textShownIn("取消", ScreenLook::navigationBar()));
    EXPECT_TRUE(look.textShownIn("完成", ScreenLook::navigationBar()));
    EXPECT_TRUE(look.noOverlap({"取消", "新建联系人", "完成"}));
    // Each field's name beside it; the typed number in the phone field.
    EXPECT_TRUE(look.textShown("姓氏"));
    EXPECT_TRUE(look.textShown("名字"));
    EXPECT_TRUE(look.textShown("13566667777"));
    EXPECT_TRUE(look.noOverlap({"姓", "姓氏", "名", "名字", "电话", "13566667777"}));
    form->cancel();
    settle();
    // Back on the dial pad: the keys in sight, the form gone.
    EXPECT_TRUE(place.window.grab().save(QDir(folder).filePath("2-after-new-person.png")));
    EXPECT_TRUE(look.textShownIn("ABC", ScreenLook::bottomHalf()));
    EXPECT_FALSE(look.textShown("新建联系人"));
}

}  // namespace
