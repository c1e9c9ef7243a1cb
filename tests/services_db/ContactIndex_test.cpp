// The contact index: codes, lookups, incremental and interrupted builds.
#include "DatabaseFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

#include <atomic>
#include <thread>

using platform::AddressBook;

// Each index row reads "code|syllable|record_id|div|source". A name gives two rows, div 10 and div
// 12, with the display name "family given" as source. Each number gives one div 22 row with '+'
// and '-' dropped and the space kept. A person with no name gets only the number row. The syllable
// separates letters with '#' and words with '##'. "aA zZ7" gives code 22997, so case does not
// change a letter's digit and a digit stays itself.
TEST_F(DatabaseFixture, BuildsCodesForLettersReadingsAndNumbers) {
    const int li = AddressBook::createPerson(QStringLiteral("Li"), QString(), {QStringLiteral("+86 138-0013-8000")});
    const int zhang = AddressBook::createPerson(QStringLiteral("三"), QStringLiteral("张"), {});
    const int mixed = AddressBook::createPerson(QStringLiteral("zZ7"), QStringLiteral("aA"), {});
    const int none = AddressBook::createPerson(QString(), QString(), {QStringLiteral("10086")});
    // Passing no progress target; the rows are read straight after the call returns.
    dao->initBrevinData(nullptr);

    struct Case {
        int id;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {li,
         {"54|5#4|" + std::to_string(li) + "|10|Li", "54|5#4|" + std::to_string(li) + "|12|Li",
          "86 13800138000|86 13800138000|" + std::to_string(li) + "|22|86 13800138000"}},
        {zhang,
         {"94264726|94264##726|" + std::to_string(zhang) + "|10|张 三",
          "97|9##7|" + std::to_string(zhang) + "|12|张 三"}},
        {mixed,
         {"22997|2#2##9#9#7|" + std::to_string(mixed) + "|10|aA zZ7",
          "22997|2#2##9#9#7|" + std::to_string(mixed) + "|12|aA zZ7"}},
        {none, {"10086|10086|" + std::to_string(none) + "|22|10086"}},
    };
    for (const auto& c : cases) EXPECT_EQ(indexRows(("record_id=" + std::to_string(c.id)).c_str()), c.rows) << c.id;
}

// A lookup gives one Contact per number of each matching person. 张 三 matches "9426" through both
// the name code and a number, yet his two numbers come back once each, not twice.
TEST_F(DatabaseFixture, LookupGivesOneContactPerNumberOncePerPerson) {
    const int id = AddressBook::createPerson(QStringLiteral("三"), QStringLiteral("张"),
                                             {QStringLiteral("+86 138-0013-8000"), QStringLiteral("9426")});
    AddressBook::createPerson(QStringLiteral("Bob"), QString(), {QStringLiteral("555")});
    dao->initBrevinData(nullptr);

    // "9426" is in the name's code and in a number: the person comes once.
    auto contacts = dao->loadContactByCode(QStringLiteral("9426"), false);
    ASSERT_TRUE(contacts.has_value());
    ASSERT_EQ(contacts->size(), 2);
    EXPECT_EQ((*contacts)[0].name, QStringLiteral("张 三"));
    EXPECT_EQ((*contacts)[0].phone, QStringLiteral("86 13800138000"));
    EXPECT_EQ((*contacts)[1].phone, QStringLiteral("9426"));
    EXPECT_EQ((*contacts)[0].recordId, 0);

    // With equals set, the code is compared with a row's source. "86 13800138000" is the stored
    // form of the first number and brings back both of the person's numbers. The same digits
    // without the space match nothing.
    contacts = dao->loadContactByCode(QStringLiteral("86 13800138000"), true);
    ASSERT_TRUE(contacts.has_value());
    EXPECT_EQ(contacts->size(), 2);
    EXPECT_TRUE(dao->loadContactByCode(QStringLiteral("8613800138000"), true)->isEmpty());
    (void)id;

    // Typed wildcards and quotes only match themselves.
    for (const char* typed : {"%", "_", "' OR '1'='1", "\\"})
        EXPECT_TRUE(dao->loadContactByCode(QString::fromUtf8(typed), false)->isEmpty()) << typed;

    // Without address-book access, the lookup returns no value at all rather than an empty list.
    AddressBook::setAccessGranted(false);
    EXPECT_FALSE(dao->loadContactByCode(QStringLiteral("9426"), false).has_value());
}

// A second build over an unchanged address book adds no rows. A newly created person without
// numbers adds just the two name rows.
TEST_F(DatabaseFixture, SecondBuildAddsNothingAndNewPersonsAreAdded) {
    AddressBook::createPerson(QStringLiteral("Ann"), QString(), {QStringLiteral("1")});
    dao->initBrevinData(nullptr);
    const auto before = indexRows();
    dao->initBrevinData(nullptr);
    EXPECT_EQ(indexRows(), before);

    const int added = AddressBook::createPerson(QStringLiteral("Ben"), QString(), {});
    dao->initBrevinData(nullptr);
    EXPECT_EQ(indexRows().size(), before.size() + 2);
    EXPECT_EQ(indexRows(("record_id=" + std::to_string(added)).c_str()).size(), 2u);
}

// After the person is removed from the address book, the lookup leaves him out and also drops his
// rows from the table. Kept still has three rows: two for the name and one for the number.
TEST_F(DatabaseFixture, DeletedPersonLosesItsRowsOnLookup) {
    const int gone = AddressBook::createPerson(QStringLiteral("Gone"), QString(), {QStringLiteral("4663")});
    const int kept = AddressBook::createPerson(QStringLiteral("Kept"), QString(), {QStringLiteral("4663")});
    dao->initBrevinData(nullptr);
    ASSERT_TRUE(AddressBook::removePerson(gone));
    auto contacts = dao->loadContactByCode(QStringLiteral("4663"), false);
    ASSERT_TRUE(contacts.has_value());
    ASSERT_EQ(contacts->size(), 1);
    EXPECT_EQ((*contacts)[0].name, QStringLiteral("Kept"));
    EXPECT_TRUE(indexRows(("record_id=" + std::to_string(gone)).c_str()).empty());
    EXPECT_EQ(indexRows(("record_id=" + std::to_string(kept)).c_str()).size(), 3u);
}

TEST_F(DatabaseFixture, InterruptedBuildLeavesNoPersonUnindexedForEver) {
    // The build stops on the first person; had the second one's rows been
    // kept, the highest indexed id would pass the first one by for ever.
    const int first = AddressBook::createPerson(QStringLiteral("First"), QString(), {});
    const int second = AddressBook::createPerson(QStringLiteral("Second"), QString(), {});
    // The trigger aborts any insert whose source is 'First', so the build fails on the first
    // person. The test expects no rows to be kept, including the second person's.
    exec(
        "CREATE TRIGGER stop_build BEFORE INSERT ON addressbook_index WHEN NEW.source = 'First' "
        "BEGIN SELECT RAISE(ABORT, 'stopped'); END");
    dao->initBrevinData(nullptr);
    EXPECT_TRUE(indexRows().empty());

    exec("DROP TRIGGER stop_build");
    dao->initBrevinData(nullptr);
    // With the trigger gone, the next build indexes both persons, two name rows each.
    EXPECT_EQ(indexRows(("record_id=" + std::to_string(first)).c_str()).size(), 2u);
    EXPECT_EQ(indexRows(("record_id=" + std::to_string(second)).c_str()).size(), 2u);
}

namespace {
// Progress target that records every report and whether it arrived on the application's thread.
// Each report also inserts a call record, which exercises the database from the main thread while
// the worker's build waits.
class RecordingTarget : public InitBrevinDataDelegate {
public:
    explicit RecordingTarget(BrevinDAO& dao) : dao_(dao) {}
    void initBrevinDataProgress(const QList<int>& progress) override {
        // Once a single report arrives off the main thread, the flag stays false.
        onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        seen << progress;
        // The main thread keeps using the database while the build waits.
        dao_.insertCallRecrod(QStringLiteral("1"), QStringLiteral("during build"));
    }
    BrevinDAO& dao_;
    QList<QList<int>> seen;
    bool onMainThread = true;
};
}  // namespace

// The build runs on its own thread, and the main thread pumps events so progress queued to it can
// be delivered. Three persons give reports {0,3}, {1,3}, {2,3} and two rows each.
TEST_F(DatabaseFixture, BuildOnWorkerTellsProgressOnMainThread) {
    for (int i = 0; i < 3; ++i) AddressBook::createPerson(QStringLiteral("P%1").arg(i), QString(), {});
    RecordingTarget target(*dao);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        dao->initBrevinData(&target);
        done = true;
    });
    // Events are processed in slices of at most 10 ms until the build ends or 30 s pass.
    QDeadlineTimer deadline(30000);
    while (!done && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!done) {
        worker.detach();  // stuck: joining it would only run into the test's time limit
        FAIL() << "waited 30 s for the index build on the worker to end";
    }
    worker.join();
    EXPECT_TRUE(target.onMainThread);
    EXPECT_EQ(target.seen, (QList<QList<int>>{{0, 3}, {1, 3}, {2, 3}}));
    EXPECT_EQ(indexRows().size(), 6u);
    // The three records inserted during the reports share a number and name, so they group into
    // one row of count 3.
    EXPECT_EQ(dao->loadAllCallRecrod().value(0).count, 3);
}

// No database is copied to this path. setupDB fails, every call returns its empty result, and no
// file appears at the path.
TEST(BrevinDAOWithoutFile, EveryOperationReturnsItsEmptyResult) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("main_db.sqlite"));
    BrevinDAO dao(path);
    EXPECT_FALSE(dao.setupDB());
    dao.initBrevinData(nullptr);
    dao.insertCallRecrod(QStringLiteral("1"), QStringLiteral("a"));
    EXPECT_TRUE(dao.loadAllCallRecrod().isEmpty());
    EXPECT_TRUE(dao.loadCallRecordWidthNumber(QStringLiteral("1"), QStringLiteral("a")).isEmpty());
    // Either a missing value or an empty list passes here.
    EXPECT_TRUE(dao.loadContactByCode(QStringLiteral("1"), false).value_or(QList<Contact>{}).isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

namespace {

// The lookup as the table itself answers it: the SQL that selects the
// record ids, then one "name:number" per number of each person still in the
// address book.
std::string tableSql(const QString& code, bool equals) {
    // Puts a backslash before '%', '_' and '\' so LIKE with ESCAPE '\' matches them literally. For
    // example, "10%_off" becomes "10\%\_off", which is then wrapped as "%10\%\_off%".
    QString escaped;
    for (QChar c : code) {
        if (c == '%' || c == '_' || c == '\\') escaped += '\\';
        escaped += c;
    }
    // Single quotes are doubled for the SQL literal, so "'" becomes "''". An exact lookup uses the
    // raw code against source, with no LIKE escaping.
    const QString quoted = QString(equals ? code : "%" + escaped + "%").replace("'", "''");
    // An exact match lists one record id per matching row. A LIKE match is grouped, giving each id
    // once. Both queries run on the test's own connection.
    return equals ? "SELECT record_id FROM addressbook_index WHERE source = '" + quoted.toStdString() + "'"
                  : "SELECT record_id FROM addressbook_index WHERE code LIKE '" + quoted.toStdString() +
                        "' ESCAPE '\\' GROUP BY record_id";
}

// Turns record ids into "name:number" strings the way a lookup shows them. Ids no longer in the
// address book are skipped. The name is "last first" when both parts exist, otherwise whichever is
// present. Every number loses its '-' and '+'.
QStringList rowsOf(const std::vector<std::string>& recordIds) {
    const AddressBook book;
    QStringList rows;
    for (const std::string& id : recordIds) {
        const auto person = book.personWithRecordId(std::stoi(id));
        if (!person) continue;
        const QString name = !person->lastName.isEmpty() && !person->firstName.isEmpty()
                                 ? person->lastName + " " + person->firstName
                             : person->lastName.isEmpty() ? person->firstName
                                                          : person->lastName;
        for (QString number : person->phones) rows << name + ":" + number.remove('-').remove('+');
    }
    return rows;
}

QStringList lookupAnswer(BrevinDAO& dao, const QString& code, bool equals) {
    QStringList rows;
    const auto contacts = dao.loadContactByCode(code, equals);
    // value() throws if the lookup gave no value. The fixture grants access, so one is expected.
    for (const Contact& c : contacts.value()) rows << c.name + ":" + c.phone;
    return rows;
}

}  // namespace

// Sixty persons cycle through eight given names, and the family name changes every third person.
// Each person has i % 3 numbers picked from seven, among them an empty number and numbers holding
// LIKE wildcards, a backslash and letters. Every query is checked in both modes against the
// table's own answer.
TEST_F(DatabaseFixture, LookupsAnswerAsTheTableDoesAndFollowItsChangesFromOutside) {
    // Names with readings, Latin letters of both cases, digits; numbers with
    // the table's wildcards and letters.
    const QString given[] = {"三", "伟", "Amy", "bOB", "7", "长", "", "Zoë"};
    const QString family[] = {"张", "王", "Smith", "", "O'Neil", "单", "李"};
    const QString numbers[] = {"+86 138-0013-8000", "010 5432 1000", "10%_off", "ABC123", "5550199", "a_b\\c", ""};
    for (int i = 0; i < 60; ++i) {
        QStringList phones;
        // For example, i = 5 takes two numbers: index 25 % 7 = 4 ("5550199") and 28 % 7 = 0 ("+86
        // 138-0013-8000"). For i = 4, index 20 % 7 = 6 gives the empty number.
        for (int p = 0; p < i % 3; ++p) phones << numbers[(i * 5 + p * 3) % std::size(numbers)];
        AddressBook::createPerson(given[i % std::size(given)], family[(i / 3) % std::size(family)], phones);
    }
    dao->initBrevinData(nullptr);

    QStringList queries = {"%",
                           "_",
                           "\\",
                           "'",
                           "a",
                           "A",
                           "abc",
                           "0_o",
                           "%_",
                           "c",
                           "C",
                           "张 三",
                           "Smith Amy",
                           "10%_off",
                           "ABC123",
                           "abc123",
                           "86 13800138000",
                           "9",
                           "94",
                           "426",
                           "0",
                           "55",
                           "7"};
    // Adds up to four two-character slices from each distinct code, starting at positions 0 to 3.
    // The code "94264726" adds "94", "42", "26" and "64".
    for (const std::string& code : query("SELECT DISTINCT code FROM addressbook_index"))
        for (int from = 0; from + 2 <= static_cast<int>(code.size()) && from < 4; ++from)
            queries << QString::fromStdString(code.substr(static_cast<size_t>(from), 2));
    for (const QString& q : queries) {
        EXPECT_EQ(lookupAnswer(*dao, q, false), rowsOf(query(tableSql(q, false)))) << q.toStdString();
        EXPECT_EQ(lookupAnswer(*dao, q, true), rowsOf(query(tableSql(q, true)))) << q.toStdString();
    }

    // Another program changes the table: the lookups see it at once.
    const int outsider = AddressBook::createPerson("Out", "Sider", {"777"});
    // This row is written straight into the file with no rebuild. The next lookups must already
    // find it, and must lose it again once it is deleted.
    exec("INSERT INTO addressbook_index (code,syllable,record_id,div,source) VALUES ('31415','31415'," +
         std::to_string(outsider) + ",22,'31415')");
    EXPECT_EQ(lookupAnswer(*dao, "1415", false), QStringList{"Sider Out:777"});
    EXPECT_EQ(lookupAnswer(*dao, "31415", true), QStringList{"Sider Out:777"});
    exec("DELETE FROM addressbook_index WHERE code = '31415'");
    EXPECT_TRUE(lookupAnswer(*dao, "1415", false).isEmpty());

    // A person changed in the address book is shown as it is now.
    auto person = *AddressBook().personWithRecordId(outsider);
    // The updated number comes back from the lookup as "8889".
    person.phones = {"888-9"};
    ASSERT_TRUE(AddressBook::updatePerson(person));
    exec("INSERT INTO addressbook_index (code,syllable,record_id,div,source) VALUES ('31415','31415'," +
         std::to_string(outsider) + ",22,'31415')");
    EXPECT_EQ(lookupAnswer(*dao, "1415", false), QStringList{"Sider Out:8889"});

    // A person built in while the index is held in memory is found as the
    // table finds him, separators in his number included.
    AddressBook::createPerson("Late", "", {"12#34"});
    // Builds Late in while the index is in use; his number holds '#', the character the syllables
    // use as separator.
    dao->initBrevinData(nullptr);
    for (const QString q : {"1234", "12#3", "Late"}) {
        EXPECT_EQ(lookupAnswer(*dao, q, false), rowsOf(query(tableSql(q, false)))) << q.toStdString();
        EXPECT_EQ(lookupAnswer(*dao, q, true), rowsOf(query(tableSql(q, true)))) << q.toStdString();
    }
}
