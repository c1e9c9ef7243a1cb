#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/DelayScheduler.h"
#include "platform/ui/Toast.h"
#include "platform/ui/Window.h"

#include <QPushButton>
#include <gtest/gtest.h>

#include "tests/support/WaitFor.h"

using namespace platform::ui;

TEST(AlertViewTest, ButtonIndicesFollowThePlatformNumbering) {
    struct Case {
        QString cancel;
        QStringList others;
        QStringList expectedTitles;
        int cancelIndex;
    };
    const Case cases[] = {
        {"取消", {"直拨", "回拨"}, {"取消", "直拨", "回拨"}, 0},
        {"确  定", {}, {"确  定"}, 0},
        {"", {"确定"}, {"确定"}, -1},
        {"", {"一", "二"}, {"一", "二"}, -1},
    };
    Window window;
    window.makeKeyAndVisible();
    for (const Case& c : cases) {
        for (int tap = 0; tap < c.expectedTitles.size(); ++tap) {
            int answered = -2;
            auto* alert = new AlertView("温馨提示", "m", c.cancel, c.others, [&](int i) { answered = i; });
            alert->show();
            EXPECT_EQ(alert->buttonTitles(), c.expectedTitles);
            EXPECT_EQ(alert->cancelButtonIndex(), c.cancelIndex);
            EXPECT_EQ(alert->parentWidget(), &window);
            ASSERT_EQ(AlertView::visibleAlerts().size(), 1);
            // Tap the real button widget so the wiring is what is tested.
            const auto buttons = alert->findChildren<QPushButton*>();
            ASSERT_EQ(buttons.size(), c.expectedTitles.size());
            buttons[tap]->click();
            EXPECT_EQ(answered, tap) << c.expectedTitles.join(",").toStdString();
            EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
        }
    }
}

TEST(AlertViewTest, RemindUsesTheApplicationsTitleAndButtonAndAnswersOnce) {
    Window window;
    window.makeKeyAndVisible();
    int calls = 0;
    AlertView* alert = AlertView::remind("请先绑定账户在操作.", [&](int) { ++calls; });
    EXPECT_EQ(alert->title(), "提醒");
    EXPECT_EQ(alert->message(), "请先绑定账户在操作.");
    EXPECT_EQ(alert->buttonTitles(), QStringList{"确  定"});
    alert->clickButtonAtIndex(0);
    alert->clickButtonAtIndex(0);  // a second tap on a closing alert does nothing
    EXPECT_EQ(calls, 1);
}

TEST(ActionSheetTest, DestructiveFirstOthersThenCancelLast) {
    struct Case {
        QString cancel, destructive;
        QStringList others;
        QStringList expected;
        int cancelIndex, destructiveIndex;
    };
    const Case cases[] = {
        {"取消", "退出", {"A", "B"}, {"退出", "A", "B", "取消"}, 3, 0},
        {"取消", "", {"直拨", "回拨"}, {"直拨", "回拨", "取消"}, 2, -1},
        {"", "删除", {}, {"删除"}, -1, 0},
    };
    Window window;
    window.makeKeyAndVisible();
    for (const Case& c : cases) {
        int answered = -2;
        auto* sheet = new ActionSheet("", c.cancel, c.destructive, c.others, [&](int i) { answered = i; });
        sheet->show();
        EXPECT_EQ(sheet->buttonTitles(), c.expected);
        EXPECT_EQ(sheet->cancelButtonIndex(), c.cancelIndex);
        EXPECT_EQ(sheet->destructiveButtonIndex(), c.destructiveIndex);
        const int last = static_cast<int>(c.expected.size()) - 1;
        sheet->findChildren<QPushButton*>()[last]->click();
        EXPECT_EQ(answered, last);
        EXPECT_TRUE(ActionSheet::visibleSheets().isEmpty());
    }
}

TEST(ToastTest, IsRecordedShownAndGoesAwayWhenItsTimeIsUp) {
    ScopedManualScheduler clock;
    Window window;
    window.makeKeyAndVisible();
    Toast::clearShownTexts();
    QPointer<Toast> toast = Toast::show("网络不通或者连接超时", nullptr, 2000);
    EXPECT_EQ(Toast::shownTexts(), QStringList{"网络不通或者连接超时"});
    EXPECT_EQ(toast->parentWidget(), &window);
    EXPECT_TRUE(toast->isVisible());
    clock->advance(1999);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(toast);
    clock->advance(1);
    EXPECT_TRUE(waitFor([&] { return toast.isNull(); }));
}
