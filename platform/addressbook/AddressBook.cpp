#include "platform/addressbook/AddressBook.h"

#include "platform/addressbook/VCardFile.h"
#include "platform/core/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace platform {
namespace {

std::mutex& storeMutex() {
    static std::mutex mutex;
    return mutex;
}

std::atomic<bool> gAccessGranted{true};

QString nextIdPath() { return QFileInfo(AddressBook::storePath()).dir().filePath(QStringLiteral("next-record-id")); }

// The parsed file, reused while the file is unchanged: every snapshot and
// every index build reads the whole address book.
struct ParsedFile {
    QString path;
    QDateTime modified;
    qint64 size = -1;
    QList<Person> people;
};

ParsedFile& parsedFile() {
    static ParsedFile cache;
    return cache;
}

void rememberLocked(const QString& path, const QList<Person>& people) {
    const QFileInfo info(path);
    parsedFile() = {path, info.lastModified(), info.exists() ? info.size() : -1, people};
}

QList<Person> readPeopleLocked() {
    const QString path = AddressBook::storePath();
    const QFileInfo info(path);
    ParsedFile& cache = parsedFile();
    const qint64 size = info.exists() ? info.size() : -1;
    if (cache.path == path && cache.size == size && cache.modified == info.lastModified()) return cache.people;
    QList<Person> people;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) people = VCardFile::parse(QString::fromUtf8(file.readAll()));
    rememberLocked(path, people);
    return people;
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
    if (written) rememberLocked(path, people);
    else parsedFile() = {};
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
    people_ = readPeopleLocked();
}

void AddressBook::requestAccess(const std::function<void(bool)>& completion) {
    if (completion) completion(accessGranted());
}

bool AddressBook::accessGranted() { return gAccessGranted.load(); }
void AddressBook::setAccessGranted(bool granted) { gAccessGranted = granted; }

QList<Person> AddressBook::allPeople() const { return accessGranted() ? people_ : QList<Person>{}; }

AddressBook::SortOrdering AddressBook::sortOrdering() { return SortOrdering::ByLastName; }

bool AddressBook::comparePeopleByName(const Person& a, const Person& b, SortOrdering ordering) {
    const bool byLast = ordering == SortOrdering::ByLastName;
    const QString& a1 = byLast ? a.lastName : a.firstName;
    const QString& b1 = byLast ? b.lastName : b.firstName;
    const QString& a2 = byLast ? a.firstName : a.lastName;
    const QString& b2 = byLast ? b.firstName : b.lastName;
    if (int c = QString::compare(a1, b1, Qt::CaseInsensitive)) return c < 0;
    if (int c = QString::compare(a2, b2, Qt::CaseInsensitive)) return c < 0;
    return a.recordId < b.recordId;
}

QList<Person> AddressBook::allPeopleSortedByName(SortOrdering ordering) const {
    QList<Person> people = allPeople();
    std::sort(people.begin(), people.end(),
              [ordering](const Person& a, const Person& b) { return comparePeopleByName(a, b, ordering); });
    return people;
}

std::optional<Person> AddressBook::personWithRecordId(std::int32_t recordId) const {
    if (!accessGranted()) return std::nullopt;
    for (const Person& p : people_)
        if (p.recordId == recordId) return p;
    return std::nullopt;
}

std::int32_t AddressBook::addPerson(const Person& person) {
    std::lock_guard guard(storeMutex());
    QList<Person> people = readPeopleLocked();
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
    QList<Person> people = readPeopleLocked();
    for (Person& p : people) {
        if (p.recordId != person.recordId) continue;
        p = person;
        return writePeopleLocked(people);
    }
    return false;
}

bool AddressBook::removePerson(std::int32_t recordId) {
    std::lock_guard guard(storeMutex());
    QList<Person> people = readPeopleLocked();
    const auto removed = people.removeIf([recordId](const Person& p) { return p.recordId == recordId; });
    return removed > 0 && writePeopleLocked(people);
}

QString AddressBook::storePath() {
    return QDir(Paths::dataDir()).filePath(QStringLiteral("AddressBook/contacts.vcf"));
}

}  // namespace platform
