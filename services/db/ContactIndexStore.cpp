#include "services/db/ContactIndexStore.h"

#include "platform/addressbook/AddressBook.h"
#include "services/db/IndexCodes.h"
#include "services/db/SqliteConnection.h"
#include "services/db/SqliteStatement.h"
#include "services/state/NumberText.h"

#include <QCoreApplication>
#include <QHash>
#include <QThread>
#include <QtDebug>

#include <sqlite3.h>

namespace {

// Last name, a blank, first name, or whichever of the two exists.
QString displayName(const platform::Person& person) {
    if (!person.lastName.isEmpty() && !person.firstName.isEmpty())
        return person.lastName + QLatin1Char(' ') + person.firstName;
    return person.lastName.isEmpty() ? person.firstName : person.lastName;
}

QString cleanNumber(const QString& number) {
    return services::NumberText::cleaned(number, services::NumberText::kDashPlus);
}

void onMainThread(const std::function<void()>& work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        QMetaObject::invokeMethod(app, work, Qt::BlockingQueuedConnection);
    else
        work();
}

}  // namespace

struct ContactIndexStore::PendingPerson {
    std::int32_t recordId;
    QString name;
    IndexCodes codes;
    QStringList numbers;
};

ContactIndexStore::ContactIndexStore(SqliteConnection& connection) : connection_(connection) {}

ContactIndexStore::~ContactIndexStore() = default;

sqlite3* ContactIndexStore::db() const {
    return connection_.handle();
}

bool ContactIndexStore::ensureCodesLocked() {
    if (!db()) return false;
    // Changes by other connections (another program, a repair) move the
    // file's data version; this connection's own writes keep the rows in
    // step themselves.
    std::int64_t version = 0;
    {
        SqliteStatement pragma(db(), "PRAGMA data_version");
        if (pragma.ok() && pragma.step() == SQLITE_ROW) version = sqlite3_column_int64(pragma.get(), 0);
    }
    if (codesLoaded_ && version == codesDataVersion_) return true;
    SqliteStatement select(db(), "SELECT record_id, code, source FROM addressbook_index ORDER BY id");
    if (!select.ok()) return false;
    codes_.clear();
    while (select.step() == SQLITE_ROW)
        codes_.addRow(sqlite3_column_int(select.get(), 0), SqliteStatement::columnText(select.get(), 1),
                      SqliteStatement::columnText(select.get(), 2));
    codesLoaded_ = true;
    codesDataVersion_ = version;
    return true;
}

void ContactIndexStore::forgetRecord(std::int32_t recordId) {
    std::lock_guard guard(lock_);
    {
        std::lock_guard write(connection_.writeLock());
        SqliteStatement remove(db(), "DELETE FROM addressbook_index WHERE record_id = ?");
        if (!remove.ok()) {
            qWarning("Error: failed to prepare delete");
        } else {
            remove.bind(1, std::int64_t{recordId});
            if (remove.step() != SQLITE_DONE) qWarning("Error: failed to delete.");
        }
    }
    codes_.removeRecord(recordId);
}

const QList<Contact>* ContactIndexStore::rowsOfLocked(const platform::AddressBook& book, std::int32_t recordId) {
    if (book.revision() != rowsRevision_) {
        rowsByRecord_.clear();
        rowsRevision_ = book.revision();
    }
    if (auto at = rowsByRecord_.find(recordId); at != rowsByRecord_.end()) return &at->second;
    const platform::Person* person = book.findPerson(recordId);
    if (!person) return nullptr;
    const QString name = displayName(*person);
    QList<Contact> rows;
    rows.reserve(person->phones.size());
    for (const QString& number : person->phones) {
        Contact contact;
        contact.name = name;
        contact.phone = cleanNumber(number);
        rows << contact;
    }
    return &rowsByRecord_.emplace(recordId, std::move(rows)).first->second;
}

std::optional<QList<Contact>> ContactIndexStore::loadByCode(const QString& code, bool equals) {
    connection_.open();
    bool granted = false;
    platform::AddressBook::requestAccess([&](bool answer) { granted = answer; });
    const platform::AddressBook book;
    QList<Contact> contacts;
    std::vector<std::int32_t> gone;
    {
        std::lock_guard guard(lock_);
        if (!ensureCodesLocked()) return contacts;
        if (!granted) return std::nullopt;
        std::vector<std::int32_t> recordIds;
        if (equals) {
            const QList<std::int32_t> ids = codes_.withSource(code);
            recordIds.assign(ids.begin(), ids.end());
        } else {
            recordIds = codes_.containing(code);
        }
        std::vector<const QList<Contact>*> found;
        found.reserve(recordIds.size());
        qsizetype count = 0;
        for (std::int32_t id : recordIds) {
            if (const QList<Contact>* rows = rowsOfLocked(book, id)) {
                found.push_back(rows);
                count += rows->size();
            } else {
                gone.push_back(id);
            }
        }
        contacts.reserve(count);
        for (const QList<Contact>* rows : found) contacts.append(*rows);
    }
    // Rows of persons gone from the address book are removed on the way.
    for (std::int32_t id : gone) forgetRecord(id);
    return contacts;
}

QString ContactIndexStore::pinyinDigitsLocked(QChar character) {
    SqliteStatement select(db(), "SELECT * FROM pinyin_mandarin WHERE letter = ?");
    if (!select.ok()) return {};
    select.bind(1, QString(character));
    if (select.step() != SQLITE_ROW) return {};
    return SqliteStatement::columnText(select.get(), 3);
}

std::int32_t ContactIndexStore::highestIndexedIdLocked() {
    SqliteStatement select(db(), "SELECT max(record_id) FROM addressbook_index");
    if (!select.ok() || select.step() != SQLITE_ROW) return 0;
    return sqlite3_column_int(select.get(), 0);
}

void ContactIndexStore::build(InitBrevinDataDelegate* target) {
    connection_.open();
    std::int32_t highest;
    {
        std::lock_guard guard(lock_);
        highest = highestIndexedIdLocked();
    }
    bool granted = false;
    platform::AddressBook::requestAccess([&](bool answer) { granted = answer; });
    const QList<platform::Person> people = granted ? platform::AddressBook().allPeople() : QList<platform::Person>{};

    // Codes are worked out first, the progress told without holding the
    // lock; the rows are then written in one transaction, so a build that
    // stops half-way leaves the index as it was and the next one redoes it.
    QHash<QChar, QString> readings;
    QList<PendingPerson> pending;
    const int total = static_cast<int>(people.size());
    for (int j = 0; j < total; ++j) {
        if (target) onMainThread([&] { target->initBrevinDataProgress({j, total}); });
        const platform::Person& person = people[j];
        if (person.recordId <= highest) continue;
        PendingPerson p{person.recordId, displayName(person), {}, {}};
        p.codes = IndexCodes::of(p.name, [&](QChar c) {
            auto it = readings.find(c);
            if (it == readings.end()) {
                std::lock_guard guard(lock_);
                it = readings.insert(c, pinyinDigitsLocked(c));
            }
            return *it;
        });
        for (const QString& number : person.phones) p.numbers << cleanNumber(number);
        pending << p;
    }
    std::lock_guard guard(lock_);
    if (!pending.isEmpty()) writeIndexLocked(pending);
    // The index and the result rows are made ready here, where the build
    // runs, rather than at the first keystroke.
    ensureCodesLocked();
    if (granted) {
        const platform::AddressBook book;
        for (const platform::Person& person : people) rowsOfLocked(book, person.recordId);
    }
}

bool ContactIndexStore::writeIndexLocked(const QList<PendingPerson>& persons) {
    // No other store's write may land inside the transaction (a rollback would undo it).
    std::lock_guard write(connection_.writeLock());
    if (sqlite3_exec(db(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    // Another build may have written meanwhile; persons it covered stay as they are.
    const std::int32_t highest = highestIndexedIdLocked();
    SqliteStatement insert(db(),
                           "INSERT INTO addressbook_index (code,syllable,record_id,div,source) VALUES (?,?,?,?,?)");
    if (!insert.ok()) {
        qWarning("Error: failed to insert prepare");
        sqlite3_exec(db(), "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    // The rows are worked out once: the table takes them, then the index in
    // memory, so the two hold the same codes.
    struct Row {
        std::int32_t recordId;
        int div;
        QString syllable;
        QString code;
        QString source;
    };
    std::vector<Row> rows;
    auto add = [&](std::int32_t id, int div, const QString& syllable, const QString& source) {
        rows.push_back({id, div, syllable, IndexCodes::withoutSeparators(syllable), source});
    };
    for (const PendingPerson& p : persons) {
        if (p.recordId <= highest) continue;
        if (!p.name.isEmpty()) {
            add(p.recordId, 10, p.codes.full, p.name);
            add(p.recordId, 12, p.codes.initials, p.name);
        }
        for (const QString& number : p.numbers) add(p.recordId, 22, number, number);
    }
    bool ok = true;
    for (const Row& r : rows) {
        insert.bind(1, r.code);
        insert.bind(2, r.syllable);
        insert.bind(3, std::int64_t{r.recordId});
        insert.bind(4, std::int64_t{r.div});
        insert.bind(5, r.source);
        ok = insert.step() == SQLITE_DONE;
        insert.reset();
        if (!ok) break;
    }
    if (!ok || sqlite3_exec(db(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        qWarning("Error: failed to insert.");
        sqlite3_exec(db(), "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    if (codesLoaded_)
        for (const Row& r : rows) codes_.addRow(r.recordId, r.code, r.source);
    return true;
}
