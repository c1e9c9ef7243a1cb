#pragma once
#include "services/db/CallRecord.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <mutex>

class SqliteConnection;

// The call history: the "call_record" table of the local database.
class CallHistoryStore {
public:
    explicit CallHistoryStore(SqliteConnection& connection);

    // One row per number and name, the newest call first, with its count.
    QList<CallRecord> loadAll();
    // Every call to the number under the name, the newest first.
    QList<CallRecord> loadWithNumber(const QString& number, const QString& name);
    // A null name writes no row (an empty one does).
    void insert(const QString& number, const QString& name);
    void deleteAll();
    void deleteWithNumber(const QString& number, const QString& name);

    // The clock for the date and time of new rows.
    void setClock(std::function<QDateTime()> clock);

private:
    bool runDelete(const char* sql, const QStringList& values);

    SqliteConnection& connection_;
    std::mutex lock_;  // the clock
    std::function<QDateTime()> clock_;
};
