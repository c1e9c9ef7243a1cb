/*
 * Draws the call-history screens in a test window, saves each one as a PNG in a temporary folder,
 * and then uses ScreenLook to check where each piece of text was drawn. Each case builds its own
 * CallPlace and History and adds its calls. It then makes a navigation controller the window's
 * root, settles, and reads the window or just its navigation bar. The first test checks one
 * grouped row in both accessory styles. The second pushes the detail list for a grouped row and
 * checks only the bar's title and buttons.
 */
#include "HistoryPlace.h"

#include "platform/ui/FittingLabel.h"
#include "platform/ui/NavigationController.h"
#include "shell/history/CallRecordListViewController.h"
#include "shell/history/CallRecordViewController.h"
#include "tests/support/ScreenCalling.h"

#include <QDir>
#include <QListView>
#include <QPushButton>

#include "tests/support/ScreenLook.h"

namespace {

// mkpath creates every missing level and runs on each call, so any picture can be saved first; a
// failed mkpath surfaces only as a failed save below.
QString shotsFolder() {
    const QString folder = QDir::temp().filePath("history-screens");
    QDir().mkpath(folder);
    return folder;
}

// Settles before grabbing the whole window. A failed write is a non-fatal EXPECT tagged with the
// picture name, so the remaining checks of the case still run.
void savePicture(QWidget* window, const QString& name) {
    settle();
    EXPECT_TRUE(window->grab().save(QDir(shotsFolder()).filePath(name + ".png"))) << name.toStdString();
}

// Each row read as the user reads it: the name whole or ending in "…", the
// call count right after the name as drawn, and nothing over the time, with
// or without the detail button (the dial pad's history has none).
TEST(HistoryScreenshots, RowsFitLongNamesAndKeepTheCountOffTheTime) {
    const QString longName = QStringLiteral("欧阳 慕容长长名字测试联系人");
    const QString longNumber = QStringLiteral("+861380013800012345678901");
    // style 1 is the dial pad's look, which shows "›" as its accessory; any other style shows "ⓘ".
    // time is the text the row must show for newest: a clock time for today's call and a date for
    // yesterday's.
    struct Case {
        const char* picture;
        int style;
        QString number;
        QString name;
        int calls;
        QDateTime newest;
        QString time;
    } cases[] = {
        {"row-long-name-today", 0, "13800138000", longName, 2, QDateTime(kToday.date(), QTime(9, 33)), "09:33"},
        {"row-long-name-dialpad", 1, "13800138000", longName, 2, kToday.addDays(-1), "2026-12-11"},
        {"row-long-name-once", 0, "13800138000", longName, 1, kToday.addDays(-1), "2026-12-11"},
        {"row-long-number", 0, longNumber, longName, 12, kToday.addDays(-1), "2026-12-11"},
        {"row-long-number-as-name", 1, longNumber, longNumber, 3, kToday.addDays(-1), "2026-12-11"},
        {"row-short-name", 0, "13800138000", "张三", 2, kToday, "15:30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        CallPlace place;
        History history(place);
        // Adds calls from oldest to newest, so the newest call lands exactly on c.newest and the
        // row shows c.time. With calls 3, the calls are at newest-120s, newest-60s and newest.
        for (int i = c.calls; i > 0; --i) history.call(c.number, c.name, c.newest.addSecs(-60 * (i - 1)));
        auto* screen = new CallRecordViewController(screenCalling());
        screen->setStyle(c.style);
        place.window.setRootViewController(new platform::ui::NavigationController(screen));
        settle();
        // Calls that share a number and name must group into one row. Because this ASSERT sits
        // inside the loop, a failure ends the whole test, not just this case.
        ASSERT_EQ(screen->dataTableView()->model()->rowCount(), 1);
        savePicture(&place.window, c.picture);

        const ScreenLook look(&place.window);
        QListView* table = screen->dataTableView();
        // visualRect is given in viewport coordinates; shifting it by the viewport's offset in the
        // window puts it in the window coordinates that ScreenLook reads.
        const QRect row = table->visualRect(table->model()->index(0, 0))
                              .translated(table->viewport()->mapTo(&place.window, QPoint(0, 0)));
        const QString count = QStringLiteral("(%1)").arg(c.calls);
        const QString accessory = c.style == 1 ? QStringLiteral("›") : QStringLiteral("ⓘ");
        QStringList line = {c.name, c.time, accessory};
        // "(n)" is drawn only for two or more calls, so the "once" case expects the name, time and
        // accessory without a count.
        if (c.calls >= 2) line << count;
        for (const QString& text : line) EXPECT_TRUE(look.textShownIn(text, row)) << text.toStdString();
        EXPECT_TRUE(look.noOverlap(line));
        // When the name differs from the number, the number also shows in the row and must clear
        // the time and accessory. In "row-long-number-as-name" the two are equal, so it is checked
        // only once.
        if (c.name != c.number) {
            EXPECT_TRUE(look.textShownIn(c.number, row));
            EXPECT_TRUE(look.noOverlap({c.number, c.time, accessory}));
        }
        if (c.calls >= 2) {
            // Right after the name as drawn, not after the whole name.
            const int gap = look.whereShown(count).left() - look.whereShown(c.name).right() - 1;
            EXPECT_GE(gap, 0);
            EXPECT_LE(gap, 8);
        }
    }
}

// A title too wide for the room between the bar's buttons ends in "…"
// before them; a short one stays in the middle of the bar.
TEST(HistoryScreenshots, TheDetailsTitleEndsBeforeTheBarsButtons) {
    struct Case {
        const char* picture;
        QString name;
        bool elided;
    } cases[] = {
        {"details-long-title", QStringLiteral("司马长风东方不败欧阳慕容诸葛"), true},
        {"details-long-latin-title", QStringLiteral("Maximilian Alexander Worthington"), true},
        {"details-short-title", QStringLiteral("张三"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        CallPlace place;
        History history(place);
        // Two calls to one number a minute apart give one grouped row, and that row's detail list
        // is pushed below.
        history.call("13800138000", c.name, kToday.addSecs(-60));
        history.call("13800138000", c.name, kToday);
        auto* grouped = new CallRecordViewController(screenCalling());
        auto* nav = new platform::ui::NavigationController(grouped);
        place.window.setRootViewController(nav);
        settle();
        ASSERT_EQ(grouped->rows().size(), 1);
        nav->pushViewController(new CallRecordListViewController(grouped->rows()[0], screenCalling()), false);
        settle();
        savePicture(&place.window, c.picture);

        // Read on the bar alone: the screen below shows the name too.
        QWidget* bar = nav->titleLabel()->parentWidget();
        // The look covers only the bar, so the name shown in the list underneath cannot satisfy
        // these checks.
        const ScreenLook look(bar);
        EXPECT_TRUE(look.textShown(QStringLiteral("返回")));
        EXPECT_TRUE(look.textShown(QStringLiteral("清除")));
        EXPECT_TRUE(look.textShown(c.name));
        EXPECT_TRUE(look.noOverlap({QStringLiteral("返回"), c.name, QStringLiteral("清除")}));
        const auto* title = qobject_cast<platform::ui::FittingLabel*>(nav->titleLabel());
        ASSERT_NE(title, nullptr) << "the title is drawn whole, never shortened";
        // shownText is what is drawn and text() the whole name. Long titles must end in U+2026
        // while text() still equals the full name.
        EXPECT_EQ(title->shownText().endsWith(QChar(0x2026)), c.elided) << title->shownText().toStdString();
        EXPECT_EQ(title->text(), c.name);
        if (!c.elided) {
            // A short title's centre must lie within 2 pixels of half the bar's width.
            EXPECT_NEAR(look.whereShown(c.name).center().x(), bar->width() / 2, 2);
        }
    }
}

}  // namespace
