/*
 * Tests the call history screens: the list grouped by number and name, the list of one person's
 * calls, clearing through action sheets, the fitting of the one-number header, and the balance
 * check on a tap. Each test makes a CallPlace and a History, which holds "today" at kToday and
 * sets the moment each call is written. It then drives the view controllers directly or through
 * simulated taps. Finally it reads their rows, cell layouts, toasts and sheets.
 */
#include "HistoryPlace.h"

#include "platform/ui/ActionSheet.h"
#include "platform/ui/FittingLabel.h"
#include "platform/ui/NavigationController.h"
#include "services/state/Clock.h"
#include "shell/history/CallRecordListCell.h"
#include "shell/history/CallRecordListViewController.h"
#include "shell/history/CallRecordViewController.h"
#include "shell/history/CallRecrodCell.h"
#include "tests/support/ScreenCalling.h"

#include <QDir>
#include <QFontMetrics>
#include <QListView>
#include <QTest>

namespace {

TEST(CallHistory, GroupsByNumberAndNameWithCountAndTimeOrDate) {
    CallPlace place;
    History history(place);
    const QDateTime yesterday = kToday.addDays(-1);
    history.call("13800138000", "张三", yesterday.addSecs(-3600));
    history.call("13800138000", "张三", yesterday);
    history.call("13800138000", "张三", kToday.addSecs(-600));   // newest of the group: today 15:20
    history.call("13912345678", "13912345678", yesterday);       // recorded under the number
    history.call("13800138000", "老张", yesterday.addSecs(60));  // same number, other name

    CallRecordViewController screen(screenCalling());
    screen.reloadCallRecords();
    // Five calls make three groups: three calls to 张三, one to 老张 under the same number, and one
    // recorded under the number itself.
    ASSERT_EQ(screen.dataTableView()->model()->rowCount(), 3);
    // The rows are expected newest first: today 15:20, then yesterday plus 60 seconds, then
    // yesterday.
    struct Row {
        const char* name;
        bool phoneShown;
        const char* count;  // nullptr: hidden
        const char* time;
    } rows[] = {
        {"张三", true, "(3)", "15:20"},
        {"老张", true, nullptr, "2026-12-11"},
        {"13912345678", false, nullptr, "2026-12-11"},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Passing kTodayText makes today's calls show their clock time and other days their date,
        // as in 15:20 against 2026-12-11.
        const auto layout = CallRecrodCell::layoutFor(screen.rows()[i], kTodayText);
        EXPECT_EQ(layout.name, rows[i].name);
        EXPECT_EQ(layout.phoneShown, rows[i].phoneShown);
        // Without a phone line the name takes the cell's full 45-pixel height instead of 25.
        EXPECT_EQ(layout.nameRect.height(), rows[i].phoneShown ? 25 : 45);
        EXPECT_EQ(layout.countShown, rows[i].count != nullptr);
        if (rows[i].count) {
            EXPECT_EQ(layout.count, rows[i].count);
            // Right after the name as drawn.
            EXPECT_EQ(layout.countRect.x(),
                      QFontMetrics(CallRecrodCell::nameFont()).horizontalAdvance(rows[i].name) + 15);
        }
        EXPECT_EQ(layout.time, rows[i].time);
    }
}

TEST(CallHistory, DetailButtonOnlyWithStyleOtherThanOne) {
    // Style 0 is expected to show a detail button at the row's right end and style 1 none, so the
    // same tap opens the list in one case and calls in the other.
    for (int style : {0, 1}) {
        SCOPED_TRACE(style);
        CallPlace place;
        History history(place);
        history.call("13800138000", "张三", kToday);
        auto* screen = new CallRecordViewController(screenCalling());
        screen->setStyle(style);
        auto* nav = new platform::ui::NavigationController(screen);
        place.window.setRootViewController(nav);
        settle();
        auto* table = screen->dataTableView();
        const QRect row = table->visualRect(table->model()->index(0, 0));
        // A real tap on the right end of the row, where the detail button is.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(290, row.center().y()));
        settle();
        auto* list = qobject_cast<CallRecordListViewController*>(nav->topViewController());
        if (style == 1) {
            // No button: the tap calls the number (a call-back without "DirectDial").
            EXPECT_EQ(list, nullptr);
            ASSERT_NE(place.openScreen(), nullptr);
            // The opened call screen is driven to its end and settled so no call is left open when
            // the next style's place is made.
            place.openScreen()->callBack();
            settle();
            continue;
        }
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(place.openScreen(), nullptr);
        EXPECT_EQ(list->title(), "张三");
        ASSERT_EQ(list->rows().size(), 1);
        const auto texts = CallRecordListCell::textsFor(list->rows()[0], kTodayText);
        EXPECT_EQ(texts.name, "13800138000");
        EXPECT_EQ(texts.date, "今天");
        EXPECT_EQ(texts.time, "15:30");
        // A record whose date is not kToday's keeps the date instead of the today label.
        EXPECT_EQ(CallRecordListCell::textsFor({"1", "x", "2026-12-01", "09:05", 0}, kTodayText).date, "2026-12-01");
    }
}

TEST(CallHistory, ClearingOnePersonKeepsTheSameNumberUnderAnotherName) {
    CallPlace place;
    History history(place);
    // "O'Brien" and "Brien" share the number and a name ending, and the name holds a quote, so
    // clearing by this name must remove both of its calls and neither of the others.
    history.call("13800138000", "O'Brien", kToday.addDays(-2));
    history.call("13800138000", "O'Brien", kToday);
    history.call("13800138000", "Brien", kToday);
    history.call("13912345678", "李四", kToday);

    auto* grouped = new CallRecordViewController(screenCalling());
    platform::ui::NavigationController nav(grouped);
    nav.view();
    grouped->reloadCallRecords();
    CallRecord obrien;
    for (const auto& r : grouped->rows())
        if (r.phoneName == "O'Brien") obrien = r;
    // Two O'Brien calls fall into one group; this record is what the one-person list is built
    // from.
    ASSERT_EQ(obrien.count, 2);
    auto* list = new CallRecordListViewController(obrien, screenCalling());
    nav.pushViewController(list, false);
    ASSERT_EQ(list->rows().size(), 2);
    list->clearRecord();
    auto sheets = platform::ui::ActionSheet::visibleSheets();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0]->buttonTitles(), (QStringList{"清除此人所有通话记录", "取消"}));
    // The sheet's tag 1000 and its two titles mark it as the one-person clear sheet.
    EXPECT_EQ(sheets[0]->tag(), 1000);
    sheets[0]->clickButtonAtIndex(0);
    settle();
    // Confirming pops the one-person list back to the grouped screen.
    EXPECT_EQ(nav.topViewController(), grouped);  // the list closed itself
    grouped->reloadCallRecords();
    QStringList left;
    for (const auto& r : grouped->rows()) left << r.phoneNum + "/" + r.phoneName;
    left.sort();
    EXPECT_EQ(left, (QStringList{"13800138000/Brien", "13912345678/李四"}));

    // Cancelling the clear-all sheet keeps everything; confirming empties the list.
    grouped->clearRecord();
    // Button 1 is the cancel entry, so the two remaining groups stay.
    platform::ui::ActionSheet::visibleSheets().value(0)->clickButtonAtIndex(1);
    EXPECT_EQ(grouped->dataTableView()->model()->rowCount(), 2);
    grouped->clearRecord();
    sheets = platform::ui::ActionSheet::visibleSheets();
    EXPECT_EQ(sheets.value(0)->buttonTitles(), (QStringList{"清除所有通话记录", "取消"}));
    sheets.value(0)->clickButtonAtIndex(0);
    EXPECT_EQ(grouped->dataTableView()->model()->rowCount(), 0);
    // Confirming empties the database as well as the table.
    EXPECT_TRUE(BrevinDAO::sharedInstance().loadAllCallRecrod().isEmpty());
}

// The header of one number's calls shows its name and number whole, in a
// smaller size when they are wider than the header; only a text too wide
// even at the smallest size ends in "…", and nothing is cut at an edge.
TEST(CallHistory, OneNumbersHeaderShowsTheNameAndNumberWholeOrEndingInAnEllipsis) {
    struct Case {
        const char* number;
        const char* name;
        bool whole;  // the name shown in full
    } cases[] = {
        {"13912345678", "13912345678", true},  // called by number: the number is the name
        {"13800138000", "欧阳诸葛司马上官", true},
        {"008613912345678", "008613912345678", true},
        {"13800138000", "Wolfeschlegelsteinhausenbergerdorff Hubert Blaine", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallPlace place;
        History history(place);
        history.call(c.number, c.name, kToday);
        CallRecord record;
        record.phoneNum = c.number;
        record.phoneName = c.name;
        auto* list = new CallRecordListViewController(record, screenCalling());
        place.window.resize(320, 480);
        place.window.setRootViewController(new platform::ui::NavigationController(list));
        settle();
        // Both header labels are checked; only the name may be shortened.
        for (const char* objectName : {"headerName", "headerNumber"}) {
            auto* label = list->view()->findChild<platform::ui::FittingLabel*>(objectName);
            ASSERT_NE(label, nullptr) << objectName;
            const QString full = QString::fromUtf8(objectName == std::string("headerName") ? c.name : c.number);
            EXPECT_EQ(label->text(), full);
            const QString shown = label->shownText();
            // The shown text in the shown font must fit the label's contents width, so nothing
            // runs past an edge.
            EXPECT_LE(QFontMetrics(label->shownFont()).horizontalAdvance(shown), label->contentsRect().width())
                << objectName;
            if (objectName == std::string("headerNumber") || c.whole) {
                EXPECT_EQ(shown, full) << objectName;
            } else {
                EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
                // chopped(1) drops the ellipsis, so what remains must be the start of the full
                // name.
                EXPECT_TRUE(full.startsWith(shown.chopped(1))) << shown.toStdString();
            }
        }
        // Only the case named by the 11-digit number has an 11-character name, so one picture is
        // kept.
        if (QString::fromUtf8(c.name).size() == 11) {
            const QString folder = qEnvironmentVariable("PHONE_SHOTS_DIR", QDir::temp().filePath("phone-shots"));
            QDir().mkpath(folder);
            EXPECT_TRUE(place.window.grab().save(QDir(folder).filePath("history-detail-11-digits.png")));
        }
        place.window.setRootViewController(nullptr);
    }
}

TEST(CallHistory, GroupedRowsApplyTheBalanceGateOneNumbersListDoesNot) {
    CallPlace place;
    History history(place);
    // A zero balance with DirectDial on is what the grouped screen's check rejects.
    platform::UserDefaults::standard().setString(keys::Money, "0");
    platform::UserDefaults::standard().setString(keys::DirectDial, "1");
    // An empty name; the call back later writes one under the number as its name.
    history.call("13800138000", "", kToday);

    CallRecordViewController grouped(screenCalling());
    grouped.reloadCallRecords();
    grouped.selectRow(0);
    // The grouped row's tap stops at the toast and opens no sheet.
    EXPECT_EQ(platform::ui::Toast::shownTexts(), QStringList{"余额不足,请充值后再使用!"});
    EXPECT_TRUE(platform::ui::ActionSheet::visibleSheets().isEmpty());

    CallRecordListViewController list(grouped.rows().value(0), screenCalling());
    list.view();
    // The one-number list offers its sheet even with the zero balance.
    list.selectRow(0);
    auto sheets = platform::ui::ActionSheet::visibleSheets();
    ASSERT_EQ(sheets.size(), 1);
    sheets[0]->clickButtonAtIndex(1);  // 回拨
    ASSERT_NE(place.openScreen(), nullptr);
    place.openScreen()->callBack();
    settle();
    // The empty name was replaced by the number: a group of its own.
    grouped.reloadCallRecords();
    QStringList groups;
    for (const auto& r : grouped.rows()) groups << r.phoneNum + "/" + r.phoneName;
    // Newest first: the call back, recorded under the number as its name, then the original call
    // under the empty name.
    EXPECT_EQ(groups, (QStringList{"13800138000/13800138000", "13800138000/"}));
}

}  // namespace
