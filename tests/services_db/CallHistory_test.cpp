// The call history: grouping, order, the absent name and quoted values.
#include "DatabaseFixture.h"

namespace {
// Pins the DAO clock to one minute, parsed as "yyyy-MM-dd HH:mm", before the insert. The stored
// date and time are then that minute instead of the wall clock, which lets the test lay out an
// exact history.
void callAt(BrevinDAO& dao, const char* when, const QString& number, const QString& name) {
    const QDateTime at = QDateTime::fromString(QString::fromLatin1(when), QStringLiteral("yyyy-MM-dd HH:mm"));
    dao.setClock([at] { return at; });
    dao.insertCallRecrod(number, name);
}
}  // namespace

// Records are grouped by number and name. Number a is called three times under one name, so it
// gives one row with count 3. Its time is the latest call, 03-02 07:40, not the last one inserted
// (03-01 23:59). Number b under two names gives two rows. Rows run newest first.
TEST_F(DatabaseFixture, GroupedHistoryCountsAndTakesTheLatestCall) {
    const QString a = QStringLiteral("13800138000"), b = QStringLiteral("10086");
    callAt(*dao, "2026-03-01 09:15", a, QStringLiteral("张三"));
    callAt(*dao, "2026-03-02 08:05", b, QStringLiteral("Service"));
    callAt(*dao, "2026-03-02 07:40", a, QStringLiteral("张三"));
    callAt(*dao, "2026-03-01 23:59", a, QStringLiteral("张三"));
    callAt(*dao, "2026-03-01 10:00", b, QStringLiteral("Other name"));
    // The "7" row and b's "Other name" row share 10:00 on 03-01. The expected order puts the one
    // inserted later first.
    callAt(*dao, "2026-03-01 10:00", QStringLiteral("7"), QStringLiteral("Same minute"));  // newer row wins the tie

    const auto rows = dao->loadAllCallRecrod();
    struct Expected {
        QString number, name, date, time;
        int count;
    };
    const Expected expected[] = {
        {b, QStringLiteral("Service"), QStringLiteral("2026-03-02"), QStringLiteral("08:05"), 1},
        {a, QStringLiteral("张三"), QStringLiteral("2026-03-02"), QStringLiteral("07:40"), 3},
        {QStringLiteral("7"), QStringLiteral("Same minute"), QStringLiteral("2026-03-01"), QStringLiteral("10:00"), 1},
        {b, QStringLiteral("Other name"), QStringLiteral("2026-03-01"), QStringLiteral("10:00"), 1},
    };
    ASSERT_EQ(rows.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i].phoneNum, expected[i].number) << i;
        EXPECT_EQ(rows[i].phoneName, expected[i].name) << i;
        EXPECT_EQ(rows[i].callDate, expected[i].date) << i;
        EXPECT_EQ(rows[i].callTime, expected[i].time) << i;
        EXPECT_EQ(rows[i].count, expected[i].count) << i;
    }

    // The per-number list has one entry per call of a under that name, newest first. Its count
    // field is expected to stay 0.
    const auto calls = dao->loadCallRecordWidthNumber(a, QStringLiteral("张三"));
    QStringList times;
    for (const auto& c : calls) times << c.callDate + QLatin1Char(' ') + c.callTime;
    EXPECT_EQ(times, (QStringList{"2026-03-02 07:40", "2026-03-01 23:59", "2026-03-01 09:15"}));
    EXPECT_EQ(calls.value(0).count, 0);
}

// QString() is null and QStringLiteral("") is empty but not null. The DAO writes no row for a null
// name, but it writes a row with an empty name for the empty one.
TEST_F(DatabaseFixture, AbsentNameWritesNoRowAndEmptyNameWritesOne) {
    dao->insertCallRecrod(QStringLiteral("1"), QString());
    EXPECT_TRUE(dao->loadAllCallRecrod().isEmpty());
    dao->insertCallRecrod(QStringLiteral("1"), QStringLiteral(""));
    ASSERT_EQ(dao->loadAllCallRecrod().size(), 1);
    EXPECT_EQ(dao->loadAllCallRecrod()[0].phoneName, QString(QLatin1String("")));
}

// Each number or name holds single quotes. The deletes must match the exact number and name pair,
// leaving only Bob and O'Brien.
TEST_F(DatabaseFixture, QuotedValuesDeleteOnlyTheirOwnRows) {
    const QString evil = QStringLiteral("x' or '1'='1");
    struct Call {
        QString number, name;
    };
    const Call calls[] = {{QStringLiteral("1"), evil},
                          {evil, QStringLiteral("n")},
                          {QStringLiteral("2"), QStringLiteral("Bob")},
                          {QStringLiteral("3"), QStringLiteral("O'Brien")}};
    for (const auto& c : calls) dao->insertCallRecrod(c.number, c.name);

    EXPECT_EQ(dao->loadCallRecordWidthNumber(QStringLiteral("3"), QStringLiteral("O'Brien")).size(), 1);
    dao->deleteCallRecrod(QStringLiteral("1"), evil);
    dao->deleteCallRecrod(evil, QStringLiteral("n"));
    const auto rows = dao->loadAllCallRecrod();
    QStringList names;
    for (const auto& r : rows) names << r.phoneName;
    // Sorting makes the check independent of row order, since every row here was inserted at the
    // real clock's time.
    names.sort();
    EXPECT_EQ(names, (QStringList{"Bob", "O'Brien"}));

    dao->deleteAllCallRecord();
    EXPECT_TRUE(dao->loadAllCallRecrod().isEmpty());
}
