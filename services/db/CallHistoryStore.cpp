#include "services/db/CallHistoryStore.h"

#include "services/db/SqliteConnection.h"
#include "services/db/SqliteStatement.h"

#include <QtDebug>

#include <sqlite3.h>

namespace {

// Number, name, date and time from the first four columns.
CallRecord recordOf(const SqliteStatement& row) {
    CallRecord r;
    r.phoneNum = row.text(0);
    r.phoneName = row.text(1);
    r.callDate = row.text(2);
    r.callTime = row.text(3);
    return r;
}

}  // namespace

CallHistoryStore::CallHistoryStore(SqliteConnection& connection)
    : connection_(connection), clock_([] { return QDateTime::currentDateTime(); }) {}

void CallHistoryStore::setClock(std::function<QDateTime()> clock) {
    std::lock_guard guard(lock_);
    clock_ = std::move(clock);
}

QList<CallRecord> CallHistoryStore::loadAll() {
    connection_.open();
    // Grouped rows take the newest call of their group for the order.
    SqliteStatement select(
        connection_.handle(),
        "SELECT phone_num,phone_name,max(call_date),max(call_date||call_time),count(*) FROM call_record "
        "GROUP BY phone_num,phone_name ORDER BY max(call_date||call_time) DESC, max(idx) DESC");
    QList<CallRecord> records;
    if (!select.ok()) return records;
    while (select.step() == SQLITE_ROW) {
        CallRecord r = recordOf(select);
        // The group's newest date and time, the time after the date.
        if (r.callTime.size() > 10) r.callTime = r.callTime.mid(10);
        r.count = static_cast<int>(select.integer(4));
        records << r;
    }
    return records;
}

QList<CallRecord> CallHistoryStore::loadWithNumber(const QString& number, const QString& name) {
    connection_.open();
    SqliteStatement select(connection_.handle(),
                           "SELECT phone_num,phone_name,call_date,call_time FROM call_record WHERE phone_num = ? AND "
                           "phone_name = ? ORDER BY call_date DESC, call_time DESC, idx DESC");
    QList<CallRecord> records;
    if (!select.ok()) return records;
    select.bind(1, number);
    select.bind(2, name);
    while (select.step() == SQLITE_ROW) records << recordOf(select);
    return records;
}

void CallHistoryStore::insert(const QString& number, const QString& name) {
    qInfo("insertCallRecrod:%s", qUtf8Printable(name));
    qInfo("insertCallRecrod:%s", qUtf8Printable(number));
    connection_.open();
    std::lock_guard write(connection_.writeLock());
    SqliteStatement insert(connection_.handle(),
                           "INSERT INTO call_record (phone_num,phone_name,call_date,call_time) VALUES (?,?,?,?)");
    if (!insert.ok()) {
        qWarning("Error: failed to insert prepare");
        return;
    }
    if (name.isNull()) return;
    QDateTime now;
    {
        std::lock_guard guard(lock_);
        now = clock_();
    }
    insert.bind(1, number);
    insert.bind(2, name);
    insert.bind(3, now.toString(QStringLiteral("yyyy-MM-dd")));
    insert.bind(4, now.toString(QStringLiteral("HH:mm")));
    if (insert.step() != SQLITE_DONE) qWarning("Error: failed to insert.");
}

bool CallHistoryStore::runDelete(const char* sql, const QStringList& values) {
    connection_.open();
    std::lock_guard write(connection_.writeLock());
    SqliteStatement remove(connection_.handle(), sql);
    if (!remove.ok()) {
        qWarning("Error: failed to prepare delete");
        return false;
    }
    for (int i = 0; i < values.size(); ++i) remove.bind(i + 1, values[i]);
    if (remove.step() != SQLITE_DONE) {
        qWarning("Error: failed to delete.");
        return false;
    }
    return true;
}

void CallHistoryStore::deleteAll() {
    runDelete("DELETE FROM call_record", {});
}

void CallHistoryStore::deleteWithNumber(const QString& number, const QString& name) {
    runDelete("DELETE FROM call_record WHERE phone_num = ? AND phone_name = ?", {number, name});
}
