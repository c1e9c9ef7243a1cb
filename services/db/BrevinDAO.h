#pragma once
#include "services/db/CallHistoryStore.h"
#include "services/db/CallRecord.h"
#include "services/db/Contact.h"
#include "services/db/ContactIndexStore.h"
#include "services/db/InitBrevinDataDelegate.h"
#include "services/db/SqliteConnection.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

struct sqlite3_stmt;

// The local database "main_db.sqlite" in the documents directory: the dial
// pad's contact index, the pinyin table it is built with, and the call
// history. One connection serves every thread and both stores; each store
// keeps its own lock, so a search never waits for the history or the other
// way round. Values always travel as bound parameters.
class BrevinDAO {
public:
    static BrevinDAO& sharedInstance();

    // The documents copy of "main_db.sqlite".
    BrevinDAO();
    // Another database file (tests, benchmarks).
    explicit BrevinDAO(const QString& databasePath);
    ~BrevinDAO();
    BrevinDAO(const BrevinDAO&) = delete;
    BrevinDAO& operator=(const BrevinDAO&) = delete;

    // Opens the file once it exists; true while a connection is open. The
    // connection stays open until the instance goes away.
    bool setupDB() { return connection_.open(); }
    static QString getColumnText(sqlite3_stmt* statement, int column);

    // Persons whose source equals the text (equals) or one of whose codes
    // contains it, one Contact per phone number; nothing when the address
    // book cannot be opened. Rows of persons gone from the address book are
    // removed on the way. Safe on any thread (the dial pad asks from a
    // worker while the main thread places calls).
    std::optional<QList<Contact>> loadContactByCode(const QString& code, bool equals) {
        return contacts_.loadByCode(code, equals);
    }

    // Indexes the address-book persons that are new since the last build, in
    // one transaction. The target (may be null) gets the progress.
    void initBrevinData(InitBrevinDataDelegate* target) { contacts_.build(target); }

    QList<CallRecord> loadAllCallRecrod() { return history_.loadAll(); }
    QList<CallRecord> loadCallRecordWidthNumber(const QString& number, const QString& name) {
        return history_.loadWithNumber(number, name);
    }
    // A null name writes no row (an empty one does).
    void insertCallRecrod(const QString& number, const QString& name) { history_.insert(number, name); }
    void deleteAllCallRecord() { history_.deleteAll(); }
    void deleteCallRecrod(const QString& number, const QString& name) { history_.deleteWithNumber(number, name); }

    // The clock for the date and time of call records.
    void setClock(std::function<QDateTime()> clock) { history_.setClock(std::move(clock)); }

private:
    SqliteConnection connection_;
    ContactIndexStore contacts_;
    CallHistoryStore history_;
};
