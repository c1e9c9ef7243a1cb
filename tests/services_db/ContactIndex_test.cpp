// The contact index: codes, lookups, incremental and interrupted builds.
#include "DatabaseFixture.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <atomic>
#include <thread>

using platform::AddressBook;

TEST_F(DatabaseFixture, BuildsCodesForLettersReadingsAndNumbers) {
    const int li = AddressBook::createPerson(QStringLiteral("Li"), QString(), {QStringLiteral("+86 138-0013-8000")});
    const int zhang = AddressBook::createPerson(QStringLiteral("三"), QStringLiteral("张"), {});
    const int mixed = AddressBook::createPerson(QStringLiteral("zZ7"), QStringLiteral("aA"), {});
    const int none = AddressBook::createPerson(QString(), QString(), {QStringLiteral("10086")});
    dao->initBrevinData(nullptr);

    struct Case {
        int id;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {li, {"54|5#4|" + std::to_string(li) + "|10|Li", "54|5#4|" + std::to_string(li) + "|12|Li",
              "86 13800138000|86 13800138000|" + std::to_string(li) + "|22|86 13800138000"}},
        {zhang, {"94264726|94264##726|" + std::to_string(zhang) + "|10|张 三",
                 "97|9##7|" + std::to_string(zhang) + "|12|张 三"}},
        {mixed, {"22997|2#2##9#9#7|" + std::to_string(mixed) + "|10|aA zZ7",
                 "22997|2#2##9#9#7|" + std::to_string(mixed) + "|12|aA zZ7"}},
        {none, {"10086|10086|" + std::to_string(none) + "|22|10086"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(indexRows(("record_id=" + std::to_string(c.id)).c_str()), c.rows) << c.id;
}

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

    contacts = dao->loadContactByCode(QStringLiteral("86 13800138000"), true);
    ASSERT_TRUE(contacts.has_value());
    EXPECT_EQ(contacts->size(), 2);
    EXPECT_TRUE(dao->loadContactByCode(QStringLiteral("8613800138000"), true)->isEmpty());
    (void)id;

    // Typed wildcards and quotes only match themselves.
    for (const char* typed : {"%", "_", "' OR '1'='1", "\\"})
        EXPECT_TRUE(dao->loadContactByCode(QString::fromUtf8(typed), false)->isEmpty()) << typed;

    AddressBook::setAccessGranted(false);
    EXPECT_FALSE(dao->loadContactByCode(QStringLiteral("9426"), false).has_value());
}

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
    exec("CREATE TRIGGER stop_build BEFORE INSERT ON addressbook_index WHEN NEW.source = 'First' "
         "BEGIN SELECT RAISE(ABORT, 'stopped'); END");
    dao->initBrevinData(nullptr);
    EXPECT_TRUE(indexRows().empty());

    exec("DROP TRIGGER stop_build");
    dao->initBrevinData(nullptr);
    EXPECT_EQ(indexRows(("record_id=" + std::to_string(first)).c_str()).size(), 2u);
    EXPECT_EQ(indexRows(("record_id=" + std::to_string(second)).c_str()).size(), 2u);
}

namespace {
class RecordingTarget : public InitBrevinDataDelegate {
public:
    explicit RecordingTarget(BrevinDAO& dao) : dao_(dao) {}
    void initBrevinDataProgress(const QList<int>& progress) override {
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

TEST_F(DatabaseFixture, BuildOnWorkerTellsProgressOnMainThread) {
    for (int i = 0; i < 3; ++i) AddressBook::createPerson(QStringLiteral("P%1").arg(i), QString(), {});
    RecordingTarget target(*dao);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        dao->initBrevinData(&target);
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_TRUE(target.onMainThread);
    EXPECT_EQ(target.seen, (QList<QList<int>>{{0, 3}, {1, 3}, {2, 3}}));
    EXPECT_EQ(indexRows().size(), 6u);
    EXPECT_EQ(dao->loadAllCallRecrod().value(0).count, 3);
}

TEST(BrevinDAOWithoutFile, EveryOperationReturnsItsEmptyResult) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("main_db.sqlite"));
    BrevinDAO dao(path);
    EXPECT_FALSE(dao.setupDB());
    dao.initBrevinData(nullptr);
    dao.insertCallRecrod(QStringLiteral("1"), QStringLiteral("a"));
    EXPECT_TRUE(dao.loadAllCallRecrod().isEmpty());
    EXPECT_TRUE(dao.loadCallRecordWidthNumber(QStringLiteral("1"), QStringLiteral("a")).isEmpty());
    EXPECT_TRUE(dao.loadContactByCode(QStringLiteral("1"), false).value_or(QList<Contact>{}).isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}
