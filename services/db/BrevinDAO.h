#pragma once
#include "services/db/CallRecord.h"
#include "services/db/Contact.h"
#include "services/db/ContactCodeIndex.h"
#include "services/db/InitBrevinDataDelegate.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace platform {
class AddressBook;
}
struct sqlite3;
struct sqlite3_stmt;

// The local database "main_db.sqlite" in the documents directory: the dial
// pad's contact index, the pinyin table it is built with, and the call
// history. One connection serves every thread; values always travel as
// bound parameters.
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
    bool setupDB();
    static QString getColumnText(sqlite3_stmt* statement, int column);

    // Persons whose source equals the text (equals) or one of whose codes
    // contains it, one Contact per phone number; nothing when the address
    // book cannot be opened. Rows of persons gone from the address book are
    // removed on the way. Safe on any thread (the dial pad asks from a
    // worker while the main thread places calls).
    std::optional<QList<Contact>> loadContactByCode(const QString& code, bool equals);

    // Indexes the address-book persons that are new since the last build, in
    // one transaction. The target (may be null) gets the progress.
    void initBrevinData(InitBrevinDataDelegate* target);

    QList<CallRecord> loadAllCallRecrod();
    QList<CallRecord> loadCallRecordWidthNumber(const QString& number, const QString& name);
    // A null name writes no row (an empty one does).
    void insertCallRecrod(const QString& number, const QString& name);
    void deleteAllCallRecord();
    void deleteCallRecrod(const QString& number, const QString& name);

    // The clock for the date and time of call records.
    void setClock(std::function<QDateTime()> clock);

private:
    struct PendingPerson;
    QString pinyinDigitsLocked(QChar character);
    bool runDelete(const char* sql, const std::function<void(sqlite3_stmt*)>& bind);
    std::int32_t highestIndexedIdLocked();
    bool writeIndexLocked(const QList<PendingPerson>& persons);
    // Brings the index's rows in memory up to date: read once, and again
    // only when another connection has changed the file.
    bool ensureCodesLocked();
    void forgetRecord(std::int32_t recordId);
    // The result rows of one person, made once per address-book revision.
    const QList<Contact>* rowsOfLocked(const platform::AddressBook& book, std::int32_t recordId);

    const QString path_;
    std::mutex lock_;  // keeps multi-statement work of one thread together
    // Opened once by whichever thread comes first; read by every thread.
    std::atomic<sqlite3*> db_{nullptr};
    std::function<QDateTime()> clock_;
    ContactCodeIndex codes_;
    bool codesLoaded_ = false;
    std::int64_t codesDataVersion_ = 0;
    std::unordered_map<std::int32_t, QList<Contact>> rowsByRecord_;  // values stay in place as it grows
    std::uint64_t rowsRevision_ = 0;
};
