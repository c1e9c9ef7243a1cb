#include "services/db/BrevinDAO.h"

#include "platform/addressbook/AddressBook.h"
#include "platform/core/Paths.h"
#include "services/db/IndexCodes.h"
#include "services/state/NumberText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QThread>
#include <QtDebug>

#include <sqlite3.h>

namespace {

const char* kDatabaseName = "main_db.sqlite";

// Finalizes a statement when it goes out of scope.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (db) ok_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK;
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return ok_; }
    sqlite3_stmt* get() const { return stmt_; }
    void bind(int index, const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
    int step() { return sqlite3_step(stmt_); }
    void reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    bool ok_ = false;
};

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

struct BrevinDAO::PendingPerson {
    std::int32_t recordId;
    QString name;
    IndexCodes codes;
    QStringList numbers;
};

BrevinDAO& BrevinDAO::sharedInstance() {
    static BrevinDAO instance;
    return instance;
}

BrevinDAO::BrevinDAO() : BrevinDAO(QDir(platform::Paths::documentsDir()).filePath(QLatin1String(kDatabaseName))) {}

BrevinDAO::BrevinDAO(const QString& databasePath)
    : path_(databasePath), clock_([] { return QDateTime::currentDateTime(); }) {}

BrevinDAO::~BrevinDAO() {
    if (sqlite3* db = db_.load()) sqlite3_close(db);
}

void BrevinDAO::setClock(std::function<QDateTime()> clock) {
    std::lock_guard guard(lock_);
    clock_ = std::move(clock);
}

bool BrevinDAO::setupDB() {
    static std::mutex openMutex;
    std::lock_guard guard(openMutex);
    if (db_) return true;
    if (!QFileInfo::exists(path_)) return false;
    sqlite3* db = nullptr;
    const QByteArray file = QFile::encodeName(path_);
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        qWarning("Error: open database file.");
        return false;
    }
    sqlite3_busy_timeout(db, 2000);
    db_ = db;
    return true;
}

QString BrevinDAO::getColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (!text) return QString(QLatin1String(""));
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

bool BrevinDAO::ensureCodesLocked() {
    if (!db_) return false;
    // Changes by other connections (another program, a repair) move the
    // file's data version; this connection's own writes keep the rows in
    // step themselves.
    std::int64_t version = 0;
    {
        Statement pragma(db_, "PRAGMA data_version");
        if (pragma.ok() && pragma.step() == SQLITE_ROW) version = sqlite3_column_int64(pragma.get(), 0);
    }
    if (codesLoaded_ && version == codesDataVersion_) return true;
    Statement select(db_, "SELECT record_id, code, source FROM addressbook_index ORDER BY id");
    if (!select.ok()) return false;
    codes_.clear();
    while (select.step() == SQLITE_ROW)
        codes_.addRow(sqlite3_column_int(select.get(), 0), getColumnText(select.get(), 1),
                      getColumnText(select.get(), 2));
    codesLoaded_ = true;
    codesDataVersion_ = version;
    return true;
}

void BrevinDAO::forgetRecord(std::int32_t recordId) {
    runDelete("DELETE FROM addressbook_index WHERE record_id = ?",
              [recordId](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, recordId); });
    std::lock_guard guard(lock_);
    codes_.removeRecord(recordId);
}

const QList<Contact>* BrevinDAO::rowsOfLocked(const platform::AddressBook& book, std::int32_t recordId) {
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

std::optional<QList<Contact>> BrevinDAO::loadContactByCode(const QString& code, bool equals) {
    setupDB();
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

QString BrevinDAO::pinyinDigitsLocked(QChar character) {
    Statement select(db_, "SELECT * FROM pinyin_mandarin WHERE letter = ?");
    if (!select.ok()) return {};
    select.bind(1, QString(character));
    if (select.step() != SQLITE_ROW) return {};
    return getColumnText(select.get(), 3);
}

std::int32_t BrevinDAO::highestIndexedIdLocked() {
    Statement select(db_, "SELECT max(record_id) FROM addressbook_index");
    if (!select.ok() || select.step() != SQLITE_ROW) return 0;
    return sqlite3_column_int(select.get(), 0);
}

void BrevinDAO::initBrevinData(InitBrevinDataDelegate* target) {
    setupDB();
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

bool BrevinDAO::writeIndexLocked(const QList<PendingPerson>& persons) {
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    // Another build may have written meanwhile; persons it covered stay as they are.
    const std::int32_t highest = highestIndexedIdLocked();
    Statement insert(db_, "INSERT INTO addressbook_index (code,syllable,record_id,div,source) VALUES (?,?,?,?,?)");
    if (!insert.ok()) {
        qWarning("Error: failed to insert prepare");
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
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
    if (!ok || sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        qWarning("Error: failed to insert.");
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    if (codesLoaded_)
        for (const Row& r : rows) codes_.addRow(r.recordId, r.code, r.source);
    return true;
}

QList<CallRecord> BrevinDAO::loadAllCallRecrod() {
    setupDB();
    std::lock_guard guard(lock_);
    // Grouped rows take the newest call of their group for the order.
    Statement select(db_,
                     "SELECT phone_num,phone_name,max(call_date),max(call_date||call_time),count(*) FROM call_record "
                     "GROUP BY phone_num,phone_name ORDER BY max(call_date||call_time) DESC, max(idx) DESC");
    QList<CallRecord> records;
    if (!select.ok()) return records;
    while (select.step() == SQLITE_ROW) {
        CallRecord r;
        r.phoneNum = getColumnText(select.get(), 0);
        r.phoneName = getColumnText(select.get(), 1);
        r.callDate = getColumnText(select.get(), 2);
        r.callTime = getColumnText(select.get(), 3);
        if (r.callTime.size() > 10) r.callTime = r.callTime.mid(10);
        r.count = sqlite3_column_int(select.get(), 4);
        records << r;
    }
    return records;
}

QList<CallRecord> BrevinDAO::loadCallRecordWidthNumber(const QString& number, const QString& name) {
    setupDB();
    std::lock_guard guard(lock_);
    Statement select(db_,
                     "SELECT phone_num,phone_name,call_date,call_time FROM call_record WHERE phone_num = ? AND "
                     "phone_name = ? ORDER BY call_date DESC, call_time DESC, idx DESC");
    QList<CallRecord> records;
    if (!select.ok()) return records;
    select.bind(1, number);
    select.bind(2, name);
    while (select.step() == SQLITE_ROW) {
        CallRecord r;
        r.phoneNum = getColumnText(select.get(), 0);
        r.phoneName = getColumnText(select.get(), 1);
        r.callDate = getColumnText(select.get(), 2);
        r.callTime = getColumnText(select.get(), 3);
        records << r;
    }
    return records;
}

void BrevinDAO::insertCallRecrod(const QString& number, const QString& name) {
    qInfo("insertCallRecrod:%s", qUtf8Printable(name));
    qInfo("insertCallRecrod:%s", qUtf8Printable(number));
    setupDB();
    std::lock_guard guard(lock_);
    Statement insert(db_, "INSERT INTO call_record (phone_num,phone_name,call_date,call_time) VALUES (?,?,?,?)");
    if (!insert.ok()) {
        qWarning("Error: failed to insert prepare");
        return;
    }
    if (name.isNull()) return;
    const QDateTime now = clock_();
    insert.bind(1, number);
    insert.bind(2, name);
    insert.bind(3, now.toString(QStringLiteral("yyyy-MM-dd")));
    insert.bind(4, now.toString(QStringLiteral("HH:mm")));
    if (insert.step() != SQLITE_DONE) qWarning("Error: failed to insert.");
}

bool BrevinDAO::runDelete(const char* sql, const std::function<void(sqlite3_stmt*)>& bind) {
    setupDB();
    std::lock_guard guard(lock_);
    Statement remove(db_, sql);
    if (!remove.ok()) {
        qWarning("Error: failed to prepare delete");
        return false;
    }
    if (bind) bind(remove.get());
    if (remove.step() != SQLITE_DONE) {
        qWarning("Error: failed to delete.");
        return false;
    }
    return true;
}

void BrevinDAO::deleteAllCallRecord() {
    runDelete("DELETE FROM call_record", nullptr);
}

void BrevinDAO::deleteCallRecrod(const QString& number, const QString& name) {
    const QByteArray n = number.toUtf8();
    const QByteArray m = name.toUtf8();
    runDelete("DELETE FROM call_record WHERE phone_num = ? AND phone_name = ?", [&](sqlite3_stmt* s) {
        sqlite3_bind_text(s, 1, n.constData(), static_cast<int>(n.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, m.constData(), static_cast<int>(m.size()), SQLITE_TRANSIENT);
    });
}
