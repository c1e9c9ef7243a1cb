#include "DialPlace.h"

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

namespace {

// Pictures of the calling screens for a person to look at; the checks only
// make sure each picture shows what it is named after.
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

    auto* pad = new KeyboardViewController;
    place.root->view()->resize(320, 480);
    pad->view()->setParent(place.root->view());
    pad->view()->setGeometry(0, 0, 320, 480);
    pad->beginAppearance(true, false);
    pad->view()->show();
    pad->endAppearance(true, false);
    save("1-dialpad");
    pad->keyboardView()->setNewTitle("+8613800138000123456789");
    save("1-dialpad-long-number");  // the newest digits stay in sight
    pad->keyboardView()->setNewTitle("");
    pad->showKeyboard();  // the dial-pad tab tapped again: the keys slide down over the history
    EXPECT_TRUE(pad->isHistoryShown());
    save("1-dialpad-history");
    pad->showKeyboard();

    for (int tag : {4, 3}) pad->keyboardView()->keyDown(tag);  // "54"
    ASSERT_TRUE(waitFor([&] { return pad->rowsText() == "54"; }));
    EXPECT_EQ(pad->dataTableView()->model()->rowCount(), 4);
    save("2-dialpad-results");

    pad->selectRow(0);
    ASSERT_EQ(platform::ui::ActionSheet::visibleSheets().size(), 1);
    save("3-call-type-sheet");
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
    call->callBack();
    settle();

    auto* history = new CallRecordViewController;
    auto* nav = new platform::ui::NavigationController(history);
    place.window.setRootViewController(nav);
    settle();
    EXPECT_EQ(history->dataTableView()->model()->rowCount(), 2);
    save("5-history");
    delete pad;
}

TEST(Screenshots, NewPersonForm) {
    CallPlace place;
    DialPad pad(place);
    const QString folder = QDir::temp().filePath("h9-calling-screens");
    QDir().mkpath(folder);
    pad.type("13566667777");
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
    form->cancel();
    settle();
}

}  // namespace
