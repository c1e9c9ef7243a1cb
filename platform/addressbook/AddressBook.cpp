#include "platform/addressbook/AddressBook.h"

#include "platform/addressbook/VCardFile.h"
#include "platform/core/Paths.h"

#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {
namespace {

std::mutex& storeMutex() {
    static std::mutex mutex;
    return mutex;
}

std::atomic<bool> gAccessGranted{true};

QString nextIdPath() {
    return QFileInfo(AddressBook::storePath()).dir().filePath(QStringLiteral("next-record-id"));
}

}  // namespace

// The persons of the file and where each record id sits among them (the
// first person with the id, should a file from outside repeat one).
struct AddressBook::Snapshot {
    QList<Person> people;
    QHash<std::int32_t, qsizetype> byId;
    std::uint64_t revision;

    explicit Snapshot(QList<Person> list) : people(std::move(list)), revision(nextRevision()) {
        byId.reserve(people.size());
        for (qsizetype i = 0; i < people.size(); ++i)
            if (!byId.contains(people[i].recordId)) byId.insert(people[i].recordId, i);
    }

private:
    static std::uint64_t nextRevision() {
        static std::atomic<std::uint64_t> last{0};
        return ++last;
    }
};

namespace {

// The persons in memory and the state of the file they were read from:
// a file changed from outside is read again.
struct Memory {
    QString path;
    QDateTime modified;
    qint64 size = -1;
    std::shared_ptr<const AddressBook::Snapshot> snapshot;
};

Memory& memory() {
    static Memory held;
    return held;
}

void rememberLocked(const QString& path, QList<Person> people) {
    const QFileInfo info(path);
    memory() = {path, info.lastModified(), info.exists() ? info.size() : -1,
                std::make_shared<const AddressBook::Snapshot>(std::move(people))};
}

std::shared_ptr<const AddressBook::Snapshot> readPeopleLocked() {
    const QString path = AddressBook::storePath();
    const QFileInfo info(path);
    Memory& held = memory();
    const qint64 size = info.exists() ? info.size() : -1;
    if (held.snapshot && held.path == path && held.size == size && held.modified == info.lastModified())
        return held.snapshot;
    QList<Person> people;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) people = VCardFile::parse(QString::fromUtf8(file.readAll()));
    rememberLocked(path, std::move(people));
    return held.snapshot;
}

bool writeText(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // The user's contacts are private: owner-only, like the other stores,
    // also when an older file was readable by everyone.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    file.write(bytes);
    return file.commit();
}

bool writePeopleLocked(const QList<Person>& people) {
    const QString path = AddressBook::storePath();
    const bool written = writeText(path, VCardFile::write(people).toUtf8());
    if (written)
        rememberLocked(path, people);
    else
        memory() = {};
    return written;
}

// Ids only grow, even across removals: the next one is kept beside the file.
std::int32_t takeNextIdLocked(const QList<Person>& people) {
    std::int32_t next = 1;
    QFile file(nextIdPath());
    if (file.open(QIODevice::ReadOnly)) next = std::max(next, file.readAll().trimmed().toInt());
    for (const Person& p : people) next = std::max(next, p.recordId + 1);
    if (!writeText(nextIdPath(), QByteArray::number(next + 1))) return 0;
    return next;
}

}  // namespace

AddressBook::AddressBook() {
    std::lock_guard guard(storeMutex());
    snapshot_ = readPeopleLocked();
}

void AddressBook::requestAccess(const std::function<void(bool)>& completion) {
    if (completion) completion(accessGranted());
}

bool AddressBook::accessGranted() {
    return gAccessGranted.load();
}
void AddressBook::setAccessGranted(bool granted) {
    gAccessGranted = granted;
}

QList<Person> AddressBook::allPeople() const {
    return accessGranted() ? snapshot_->people : QList<Person>{};
}

AddressBook::SortOrdering AddressBook::sortOrdering() {
    return SortOrdering::ByLastName;
}

namespace {

// The phone's name order: ICU collation for zh_CN, so Chinese names go by
// their pinyin (白 before 陈 before 张) and case is ignored. A collator is
// not for sharing between threads, hence one per thread.
const QCollator& nameCollator() {
    thread_local const QCollator collator = [] {
        QCollator made{QLocale(QLocale::Chinese, QLocale::China)};
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return collator;
}

// The name sorted by first, and the other: a person with only one of the
// two names is sorted by the one it has.
std::pair<const QString&, const QString&> sortNames(const Person& p, AddressBook::SortOrdering ordering) {
    const bool byLast = ordering == AddressBook::SortOrdering::ByLastName;
    const QString& primary = byLast ? p.lastName : p.firstName;
    const QString& secondary = byLast ? p.firstName : p.lastName;
    if (primary.isEmpty()) return {secondary, primary};
    return {primary, secondary};
}

}  // namespace

bool AddressBook::comparePeopleByName(const Person& a, const Person& b, SortOrdering ordering) {
    const auto [a1, a2] = sortNames(a, ordering);
    const auto [b1, b2] = sortNames(b, ordering);
    const QCollator& collator = nameCollator();
    if (int c = collator.compare(a1, b1)) return c < 0;
    if (int c = collator.compare(a2, b2)) return c < 0;
    return a.recordId < b.recordId;
}

QList<Person> AddressBook::allPeopleSortedByName(SortOrdering ordering) const {
    const QList<Person> people = allPeople();
    // Sort keys made once per person: a long book is sorted in a fraction
    // of the time comparing names pair by pair takes.
    const QCollator& collator = nameCollator();
    struct Keys {
        QCollatorSortKey first, second;
    };
    std::vector<Keys> keys;
    keys.reserve(static_cast<size_t>(people.size()));
    for (const Person& p : people) {
        const auto [first, second] = sortNames(p, ordering);
        keys.push_back({collator.sortKey(first), collator.sortKey(second)});
    }
    std::vector<qsizetype> order(static_cast<size_t>(people.size()));
    for (qsizetype i = 0; i < people.size(); ++i) order[static_cast<size_t>(i)] = i;
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const Keys& ka = keys[static_cast<size_t>(a)];
        const Keys& kb = keys[static_cast<size_t>(b)];
        if (int c = ka.first.compare(kb.first)) return c < 0;
        if (int c = ka.second.compare(kb.second)) return c < 0;
        return people[a].recordId < people[b].recordId;
    });
    QList<Person> sorted;
    sorted.reserve(people.size());
    for (qsizetype i : order) sorted.append(people[i]);
    return sorted;
}

std::optional<Person> AddressBook::personWithRecordId(std::int32_t recordId) const {
    if (const Person* person = findPerson(recordId)) return *person;
    return std::nullopt;
}

std::uint64_t AddressBook::revision() const {
    return snapshot_->revision;
}

const Person* AddressBook::findPerson(std::int32_t recordId) const {
    if (!accessGranted()) return nullptr;
    const auto at = snapshot_->byId.constFind(recordId);
    return at == snapshot_->byId.cend() ? nullptr : &snapshot_->people[*at];
}

std::int32_t AddressBook::addPerson(const Person& person) {
    std::lock_guard guard(storeMutex());
    QList<Person> people = readPeopleLocked()->people;
    Person added = person;
    added.recordId = takeNextIdLocked(people);
    if (added.recordId == 0) return 0;
    people << added;
    return writePeopleLocked(people) ? added.recordId : 0;
}

std::int32_t AddressBook::createPerson(const QString& firstName, const QString& lastName, const QStringList& phones) {
    Person person;
    person.firstName = firstName;
    person.lastName = lastName;
    person.phones = phones;
    return addPerson(person);
}

bool AddressBook::updatePerson(const Person& person) {
    std::lock_guard guard(storeMutex());
    QList<Person> people = readPeopleLocked()->people;
    for (Person& p : people) {
        if (p.recordId != person.recordId) continue;
        p = person;
        return writePeopleLocked(people);
    }
    return false;
}

bool AddressBook::removePerson(std::int32_t recordId) {
    std::lock_guard guard(storeMutex());
    QList<Person> people = readPeopleLocked()->people;
    const auto removed = people.removeIf([recordId](const Person& p) { return p.recordId == recordId; });
    return removed > 0 && writePeopleLocked(people);
}

QString AddressBook::storePath() {
    return QDir(Paths::dataDir()).filePath(QStringLiteral("AddressBook/contacts.vcf"));
}

}  // namespace platform
