#include "tests/shell_call/CallPlace.h"

#include "platform/ui/ActionSheet.h"
#include "platform/ui/NavigationController.h"
#include "services/state/Clock.h"
#include "shell/history/CallRecordListCell.h"
#include "shell/history/CallRecordListViewController.h"
#include "shell/history/CallRecordViewController.h"
#include "shell/history/CallRecrodCell.h"

#include <QLabel>
#include <QListWidget>
#include <QToolButton>

namespace {

const QDateTime kToday(QDate(2026, 12, 12), QTime(15, 30));

// The database writes calls at the given moments; "today" is kToday.
struct History {
    explicit History(CallPlace&) {
        services::Clock::setSourceForTesting([] { return kToday.toMSecsSinceEpoch(); });
    }
    ~History() {
        services::Clock::setSourceForTesting({});
        BrevinDAO::sharedInstance().setClock([] { return QDateTime::currentDateTime(); });
    }
    void call(const QString& number, const QString& name, const QDateTime& at) {
        BrevinDAO::sharedInstance().setClock([at] { return at; });
        BrevinDAO::sharedInstance().insertCallRecrod(number, name);
    }
};

template <typename Cell>
Cell* cellAt(QListWidget* table, int row) {
    return qobject_cast<Cell*>(table->itemWidget(table->item(row)));
}

TEST(CallHistory, GroupsByNumberAndNameWithCountAndTimeOrDate) {
    CallPlace place;
    History history(place);
    const QDateTime yesterday = kToday.addDays(-1);
    history.call("13800138000", "张三", yesterday.addSecs(-3600));
    history.call("13800138000", "张三", yesterday);
    history.call("13800138000", "张三", kToday.addSecs(-600));   // newest of the group: today 15:20
    history.call("13912345678", "13912345678", yesterday);       // recorded under the number
    history.call("13800138000", "老张", yesterday.addSecs(60));  // same number, other name

    CallRecordViewController screen;
    screen.reloadCallRecords();
    auto* table = screen.dataTableView();
    ASSERT_EQ(table->count(), 3);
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
        auto* cell = cellAt<CallRecrodCell>(table, i);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->nameLabel()->text(), rows[i].name);
        EXPECT_EQ(cell->phoneLabel()->isVisibleTo(cell), rows[i].phoneShown);
        EXPECT_EQ(cell->nameLabel()->height(), rows[i].phoneShown ? 25 : 45);
        EXPECT_EQ(cell->countLabel()->isVisibleTo(cell), rows[i].count != nullptr);
        if (rows[i].count) EXPECT_EQ(cell->countLabel()->text(), rows[i].count);
        EXPECT_EQ(cell->timeLabel()->text(), rows[i].time);
    }
}

TEST(CallHistory, DetailButtonOnlyWithStyleOtherThanOne) {
    for (int style : {0, 1}) {
        CallPlace place;
        History history(place);
        history.call("13800138000", "张三", kToday);
        auto* screen = new CallRecordViewController;
        screen->setStyle(style);
        platform::ui::NavigationController nav(screen);
        nav.view();
        screen->reloadCallRecords();
        auto* detail = cellAt<CallRecrodCell>(screen->dataTableView(), 0)->findChild<QToolButton*>("detailButton");
        EXPECT_EQ(detail != nullptr, style != 1);
        if (!detail) continue;
        detail->click();
        auto* list = qobject_cast<CallRecordListViewController*>(nav.topViewController());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->title(), "张三");
        auto* row = cellAt<CallRecordListCell>(list->dataTableView(), 0);
        EXPECT_EQ(row->nameLabel()->text(), "13800138000");
        EXPECT_EQ(row->dateLabel()->text(), "今天");
        EXPECT_EQ(row->timeLabel()->text(), "15:30");
    }
}

TEST(CallHistory, ClearingOnePersonKeepsTheSameNumberUnderAnotherName) {
    CallPlace place;
    History history(place);
    history.call("13800138000", "O'Brien", kToday.addDays(-2));
    history.call("13800138000", "O'Brien", kToday);
    history.call("13800138000", "Brien", kToday);
    history.call("13912345678", "李四", kToday);

    auto* grouped = new CallRecordViewController;
    platform::ui::NavigationController nav(grouped);
    nav.view();
    grouped->reloadCallRecords();
    CallRecord obrien;
    for (const auto& r : grouped->rows())
        if (r.phoneName == "O'Brien") obrien = r;
    ASSERT_EQ(obrien.count, 2);
    auto* list = new CallRecordListViewController(obrien);
    nav.pushViewController(list, false);
    ASSERT_EQ(list->rows().size(), 2);
    list->clearRecord();
    auto sheets = platform::ui::ActionSheet::visibleSheets();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0]->buttonTitles(), (QStringList{"清除此人所有通话记录", "取消"}));
    EXPECT_EQ(sheets[0]->tag(), 1000);
    sheets[0]->clickButtonAtIndex(0);
    settle();
    EXPECT_EQ(nav.topViewController(), grouped);  // the list closed itself
    grouped->reloadCallRecords();
    QStringList left;
    for (const auto& r : grouped->rows()) left << r.phoneNum + "/" + r.phoneName;
    left.sort();
    EXPECT_EQ(left, (QStringList{"13800138000/Brien", "13912345678/李四"}));

    // Cancelling the clear-all sheet keeps everything; confirming empties the list.
    grouped->clearRecord();
    platform::ui::ActionSheet::visibleSheets().value(0)->clickButtonAtIndex(1);
    EXPECT_EQ(grouped->dataTableView()->count(), 2);
    grouped->clearRecord();
    sheets = platform::ui::ActionSheet::visibleSheets();
    EXPECT_EQ(sheets.value(0)->buttonTitles(), (QStringList{"清除所有通话记录", "取消"}));
    sheets.value(0)->clickButtonAtIndex(0);
    EXPECT_EQ(grouped->dataTableView()->count(), 0);
    EXPECT_TRUE(BrevinDAO::sharedInstance().loadAllCallRecrod().isEmpty());
}

TEST(CallHistory, GroupedRowsApplyTheBalanceGateOneNumbersListDoesNot) {
    CallPlace place;
    History history(place);
    platform::UserDefaults::standard().setString(keys::Money, "0");
    platform::UserDefaults::standard().setString(keys::DirectDial, "1");
    history.call("13800138000", "", kToday);

    CallRecordViewController grouped;
    grouped.reloadCallRecords();
    grouped.selectRow(0);
    EXPECT_EQ(platform::ui::Toast::shownTexts(), QStringList{"余额不足,请充值后再使用!"});
    EXPECT_TRUE(platform::ui::ActionSheet::visibleSheets().isEmpty());

    CallRecordListViewController list(grouped.rows().value(0));
    list.view();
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
    EXPECT_EQ(groups, (QStringList{"13800138000/13800138000", "13800138000/"}));
}

}  // namespace
