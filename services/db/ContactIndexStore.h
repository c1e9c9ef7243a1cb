#pragma once
#include "services/db/Contact.h"
#include "services/db/ContactCodeIndex.h"
#include "services/db/InitBrevinDataDelegate.h"

#include <QList>
#include <QString>

#include <mutex>
#include <optional>
#include <unordered_map>

namespace platform {
class AddressBook;
}
class SqliteConnection;
struct sqlite3;

// The dial pad's contact index: the "addressbook_index" table of the local
// database, built with its "pinyin_mandarin" table from the address book,
// and kept in memory for the searches.
class ContactIndexStore {
public:
    explicit ContactIndexStore(SqliteConnection& connection);
    ~ContactIndexStore();

    // Persons whose source equals the text (equals) or one of whose codes
    // contains it, one Contact per phone number; nothing when the address
    // book cannot be opened. Rows of persons gone from the address book are
    // removed on the way. Safe on any thread.
    std::optional<QList<Contact>> loadByCode(const QString& code, bool equals);

    // Indexes the address-book persons that are new since the last build, in
    // one transaction. The target (may be null) gets the progress.
    void build(InitBrevinDataDelegate* target);

private:
    struct PendingPerson;
    sqlite3* db() const;
    QString pinyinDigitsLocked(QChar character);
    std::int32_t highestIndexedIdLocked();
    bool writeIndexLocked(const QList<PendingPerson>& persons);
    // Brings the index's rows in memory up to date: read once, and again
    // only when another connection has changed the file.
    bool ensureCodesLocked();
    void forgetRecord(std::int32_t recordId);
    // The result rows of one person, made once per address-book revision.
    const QList<Contact>* rowsOfLocked(const platform::AddressBook& book, std::int32_t recordId);

    SqliteConnection& connection_;
    std::mutex lock_;  // the index in memory, and multi-statement work on it
    ContactCodeIndex codes_;
    bool codesLoaded_ = false;
    std::int64_t codesDataVersion_ = 0;
    std::unordered_map<std::int32_t, QList<Contact>> rowsByRecord_;  // values stay in place as it grows
    std::uint64_t rowsRevision_ = 0;
};
