// The address book kept as a vCard file in a temporary data directory.
#include "platform/addressbook/AddressBook.h"
#include "platform/addressbook/VCardFile.h"
#include "platform/core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

#include <sys/stat.h>

using platform::AddressBook;
using platform::Person;

// Each test gets its own temporary data folder, so the store starts empty. setAccessGranted is a
// class-level call, so access is granted again in TearDown; otherwise the refusal in one test
// would reach the tests after it.
class AddressBookTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The data directory is switched before any AddressBook call, so storePath and the id file
        // resolve inside this test's folder.
        platform::Paths::setDataDir(dir.path());
        AddressBook::setAccessGranted(true);
    }
    void TearDown() override { AddressBook::setAccessGranted(true); }
    // QTemporaryDir deletes its folder when the fixture is destroyed, which happens after
    // TearDown.
    QTemporaryDir dir;
};

// Ids are never reused. After the newest id b is removed, the next create still returns a larger
// id c, and removing b a second time returns false because that record is already gone.
TEST_F(AddressBookTest, RecordIdsOnlyGrowAcrossRemovals) {
    const auto a = AddressBook::createPerson(QStringLiteral("San"), QStringLiteral("Zhang"), {QStringLiteral("138")});
    const auto b = AddressBook::createPerson(QStringLiteral("Si"), QStringLiteral("Li"), {});
    ASSERT_GT(a, 0);
    EXPECT_GT(b, a);
    ASSERT_TRUE(AddressBook::removePerson(b));
    const auto c = AddressBook::createPerson(QStringLiteral("Wu"), QStringLiteral("Wang"), {});
    EXPECT_GT(c, b);
    EXPECT_FALSE(AddressBook::removePerson(b));

    // A fresh instance reads the store again, so it lists only the survivors a and c, and the
    // lookup for b finds nothing.
    AddressBook book;
    ASSERT_EQ(book.allPeople().size(), 2);
    EXPECT_FALSE(book.personWithRecordId(b).has_value());
    ASSERT_TRUE(book.personWithRecordId(a).has_value());
    EXPECT_EQ(book.personWithRecordId(a)->phones, QStringList{QStringLiteral("138")});
}

// The names hold the vCard separators semicolon, comma and backslash, plus non-ASCII text, and the
// phones hold punctuation. p is given the id that addPerson returned before it is compared with
// the copy read back.
TEST_F(AddressBookTest, RoundTripsNamesAndNumbersWithVCardSpecials) {
    Person p;
    p.firstName = QStringLiteral("a;b,c\\d");
    p.lastName = QStringLiteral("张");
    p.phones = {QStringLiteral("+86 138-0013-8000"), QStringLiteral("x,y;z")};
    p.recordId = AddressBook::addPerson(p);
    ASSERT_GT(p.recordId, 0);
    AddressBook book;
    ASSERT_EQ(book.allPeople().size(), 1);
    EXPECT_EQ(book.allPeople().first(), p);

    // The raw store must begin with a vCard 3.0 header that uses CRLF line ends, even though the
    // parser also accepts plain LF, as the folded-line test shows.
    QFile file(AddressBook::storePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("BEGIN:VCARD\r\nVERSION:3.0\r\n"));
}

// The store is overwritten behind AddressBook's back with cards 40 and 41. A new instance must
// list exactly those two, and no record with id 1 may remain.
TEST_F(AddressBookTest, SeesAFileReplacedFromOutside) {
    AddressBook::createPerson(QStringLiteral("Old"), QString(), {});
    ASSERT_EQ(AddressBook().allPeople().size(), 1);
    Person a, b;
    a.recordId = 40;
    a.firstName = QStringLiteral("New");
    b.recordId = 41;
    b.firstName = QStringLiteral("Other");
    QFile file(AddressBook::storePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(platform::VCardFile::write({a, b}).toUtf8());
    file.close();
    const AddressBook replaced;
    const auto people = replaced.allPeople();
    ASSERT_EQ(people.size(), 2);
    EXPECT_EQ(people[0].firstName, QStringLiteral("New"));
    ASSERT_NE(replaced.findPerson(41), nullptr);
    EXPECT_EQ(replaced.findPerson(41)->firstName, QStringLiteral("Other"));
    EXPECT_EQ(replaced.findPerson(1), nullptr);
    // Two instances built with no change in between report the same revision.
    EXPECT_EQ(AddressBook().revision(), replaced.revision());  // read once, then kept
    // Only one id had been issued before, yet the next id must exceed 41, the largest id in the
    // replaced file. So allocation has to account for ids already present in the store.
    EXPECT_GT(AddressBook::createPerson(QStringLiteral("Next"), QString(), {}), 41);
    // A write raises the revision that new instances see, while the older instance keeps the two
    // people it loaded when it was built.
    EXPECT_GT(AddressBook().revision(), replaced.revision());
    EXPECT_EQ(replaced.allPeople().size(), 2);  // a snapshot stays as it was taken
}

// The folded N line ("Smi" plus a continuation line starting with a space) must be joined into
// "Smith". The N value is read as last;first. The second card has no X-BREVIN-RECORD-ID line, so
// parse drops it.
TEST_F(AddressBookTest, ParsesFoldedLinesAndSkipsCardsWithoutId) {
    const QString text = QStringLiteral(
        "BEGIN:VCARD\nVERSION:3.0\nN:Smi\n th;John;;;\nTEL;TYPE=CELL:555\nX-BREVIN-RECORD-ID:4\nEND:VCARD\n"
        "BEGIN:VCARD\nVERSION:3.0\nN:Nobody;;;;\nEND:VCARD\n");
    const auto people = platform::VCardFile::parse(text);
    ASSERT_EQ(people.size(), 1);
    EXPECT_EQ(people[0].lastName, QStringLiteral("Smith"));
    EXPECT_EQ(people[0].firstName, QStringLiteral("John"));
    EXPECT_EQ(people[0].recordId, 4);
    EXPECT_EQ(people[0].compositeName(), QStringLiteral("John Smith"));
}

// Expected order: the Chinese names come first, ordered by the pinyin of the surname (bai, chen,
// zhang); code-point order would instead put 张 first. Latin names follow, compared without case,
// and a lone first name acts as its own key: adams, Anna, Smith. A Chinese compositeName is last
// name then first name with no space.
TEST_F(AddressBookTest, ChineseNamesSortByPinyinAndALoneNameSortsByItself) {
    AddressBook::createPerson(QStringLiteral("三"), QStringLiteral("张"), {});
    AddressBook::createPerson(QStringLiteral("芳"), QStringLiteral("白"), {});
    AddressBook::createPerson(QStringLiteral("晨"), QStringLiteral("陈"), {});
    AddressBook::createPerson(QStringLiteral("Anna"), QString(), {});
    AddressBook::createPerson(QStringLiteral("Alice"), QStringLiteral("Smith"), {});
    AddressBook::createPerson(QStringLiteral("Bob"), QStringLiteral("adams"), {});
    QStringList names;
    const AddressBook book;
    for (const auto& p : book.allPeopleSortedByName(AddressBook::SortOrdering::ByLastName)) names << p.compositeName();
    EXPECT_EQ(names, (QStringList{"白芳", "陈晨", "张三", "Bob adams", "Anna", "Alice Smith"}));
    // The pairwise comparison agrees with the sorted list.
    const auto sorted = book.allPeopleSortedByName(AddressBook::SortOrdering::ByLastName);
    // Each adjacent pair must compare true one way and false the other. This shows
    // comparePeopleByName is a strict order that agrees with allPeopleSortedByName and has no ties
    // between these people.
    for (qsizetype i = 1; i < sorted.size(); ++i) {
        EXPECT_TRUE(AddressBook::comparePeopleByName(sorted[i - 1], sorted[i], AddressBook::SortOrdering::ByLastName));
        EXPECT_FALSE(AddressBook::comparePeopleByName(sorted[i], sorted[i - 1], AddressBook::SortOrdering::ByLastName));
    }
}

// "Young" and "young" tie when case is ignored, so the first name breaks the tie: Amy before Bob,
// with Adams ahead of both.
TEST_F(AddressBookTest, SortsByNameAndHonoursRefusedAccess) {
    AddressBook::createPerson(QStringLiteral("Bob"), QStringLiteral("Young"), {});
    AddressBook::createPerson(QStringLiteral("Amy"), QStringLiteral("young"), {});
    AddressBook::createPerson(QStringLiteral("Zed"), QStringLiteral("Adams"), {});
    AddressBook book;
    QStringList byLast, byFirst;
    for (const auto& p : book.allPeopleSortedByName(AddressBook::SortOrdering::ByLastName)) byLast << p.firstName;
    for (const auto& p : book.allPeopleSortedByName(AddressBook::SortOrdering::ByFirstName)) byFirst << p.firstName;
    EXPECT_EQ(byLast, (QStringList{"Zed", "Amy", "Bob"}));
    EXPECT_EQ(byFirst, (QStringList{"Amy", "Bob", "Zed"}));

    // The callback runs before requestAccess returns. The existing instance, built while access
    // was granted, then returns nothing, so access is checked on each read, not only at
    // construction.
    AddressBook::setAccessGranted(false);
    bool answer = true;
    AddressBook::requestAccess([&](bool granted) { answer = granted; });
    EXPECT_FALSE(answer);
    EXPECT_TRUE(book.allPeople().isEmpty());
    EXPECT_FALSE(book.personWithRecordId(1).has_value());
}

// A writer thread adds 50 people while fresh instances are read in a loop. Each count must be at
// least the previous one, so a reader never sees the store shrink or appear half-written. After
// the join, all 50 are present.
TEST_F(AddressBookTest, ReadableWhileAnotherThreadAdds) {
    std::thread writer([] {
        for (int i = 0; i < 50; ++i) AddressBook::createPerson(QString::number(i), QStringLiteral("W"), {});
    });
    int lastSeen = 0;
    for (int i = 0; i < 50; ++i) {
        AddressBook book;
        const int seen = static_cast<int>(book.allPeople().size());
        EXPECT_GE(seen, lastSeen);
        lastSeen = seen;
    }
    writer.join();
    EXPECT_EQ(AddressBook().allPeople().size(), 50);
}

// The pre-existing store is empty and has mode 0644. One create must leave every regular file in
// the store's folder, at least the store and the id file, with permission bits exactly 0600.
TEST_F(AddressBookTest, FilesAreReadableByTheOwnerOnly) {
    // An older store left readable by everyone is tightened on the next write.
    QFile old(AddressBook::storePath());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(old.fileName()).absolutePath()));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    ASSERT_TRUE(old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                   QFileDevice::ReadOther));
    ASSERT_GT(AddressBook::createPerson(QStringLiteral("San"), QStringLiteral("Zhang"), {QStringLiteral("138")}), 0);
    const QDir folder = QFileInfo(AddressBook::storePath()).dir();
    const QStringList files = folder.entryList(QDir::Files);
    ASSERT_GE(files.size(), 2) << "the store and its id file";
    for (const QString& name : files) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(folder.filePath(name)).constData(), &st), 0);
        // Masking with 0777 keeps only the owner, group and other rwx bits, and drops the
        // file-type bits from st_mode.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name.toStdString();
    }
}
