/*
 * Checks ContactsLoader against the platform address book and one shared SearchCoreManager. It
 * covers the number cleaning done before indexing, the 27 sections always built, how each person
 * is filed, and the bounded wait for address-book access. Tests replace the book, reset the
 * engine, then run againGetTheContact1, which both fills the engine and returns the grouped
 * contents. The reset matters because the engine is a single static shared by every test.
 */
#include "ContactsPlace.h"

#include "shell/contacts/ContactsLoader.h"

#include <QElapsedTimer>
#include <thread>

namespace {

using namespace std::chrono_literals;

SearchCoreManager& engine() {
    // Built once from the bundled data file on first use and kept for the whole run.
    static SearchCoreManager own(QStringLiteral(PHONE_BUNDLE_DIR "/multipy_unicode.dat"));
    return own;
}

TEST(ContactsLoader, NumbersReachTheSearchEngineWithoutPlusAndDashes) {
    // Only "+" and "-" are dropped; spaces and parentheses stay, so "+86 138-0013-8000" becomes
    // "86 13800138000", and an empty number stays empty.
    EXPECT_EQ(ContactsLoader::searchNumbers({"+86 138-0013-8000", "010-5432 1000", "(0)12", ""}),
              (QStringList{"86 13800138000", "0105432 1000", "(0)12", ""}));

    const auto ids = replaceAddressBook({{"三", "张", {"+86 138-0013-8000"}}});
    engine().Reset();
    ContactsLoader::againGetTheContact1(engine());
    QList<int> names, phones;
    // The bare digits still find the person through the phone matches, even though the stored
    // number keeps a space.
    engine().Search("13800138000", nullptr, &names, &phones);
    ASSERT_EQ(phones, QList<int>{ids[0]});
    QStringList numbers;
    QList<QList<int>> positions;
    ASSERT_TRUE(engine().GetPhoneNum(ids[0], numbers, positions));
    EXPECT_EQ(numbers, QStringList{"86 13800138000"});
}

TEST(ContactsLoader, AnEmptyOrRefusedBookStillHasAll27Sections) {
    replaceAddressBook({{"Anna", "", {"1"}}, {"三", "张", {"2"}}});
    for (bool granted : {false, true}) {
        SCOPED_TRACE(granted);
        // First pass: access refused. Second pass: access granted but the book empty.
        if (!granted)
            platform::AddressBook::setAccessGranted(false);
        else
            replaceAddressBook({});
        engine().Reset();
        const auto contents = ContactsLoader::againGetTheContact1(engine());
        // Access is restored before any check, so a failed ASSERT cannot leave it refused for
        // later tests.
        platform::AddressBook::setAccessGranted(true);
        // 26 letters plus "#".
        EXPECT_EQ(contents->sectionDic.size(), 27);
        for (QChar key : ContactSectionKey::sectionOrder()) {
            ASSERT_TRUE(contents->sectionDic.contains(QString(key)));
            EXPECT_TRUE(contents->sectionDic.value(QString(key)).isEmpty());
        }
        EXPECT_EQ(contents->personCount(), 0);
        EXPECT_EQ(engine().contactCount(), 0);
    }
}

TEST(ContactsLoader, FilesEveryPersonUnderItsSectionAndId) {
    const auto ids = replaceAddressBook(
        {{"三", "张", {"1"}}, {"", "", {"2"}}, {"Anna", "", {"3"}}, {"国藩", "曾", {"4"}}, {"Bob", "Archer", {"5"}}});
    engine().Reset();
    const auto contents = ContactsLoader::againGetTheContact1(engine());
    EXPECT_EQ(contents->personCount(), 5);
    // Both 张 and 曾 file under Z.
    EXPECT_EQ(contents->sectionDic.value("Z").size(), 2);
    EXPECT_EQ(contents->sectionDic.value("A").size(), 1);
    EXPECT_EQ(contents->sectionDic.value("B").size(), 1);
    // The person with neither name goes to "#".
    ASSERT_EQ(contents->sectionDic.value("#").size(), 1);
    EXPECT_EQ(contents->sectionDic.value("#").first().recordId, ids[1]);
    for (int id : ids) ASSERT_NE(contents->person(id), nullptr);
    EXPECT_EQ(contents->person(ids[3])->compositeName(), "曾国藩");
    EXPECT_EQ(engine().contactCount(), 5);
}

TEST(ContactsLoader, TheWaitForAccessEndsAfterItsTimeOut) {
    // An answer that never comes: the load goes on after the wait.
    std::function<void(bool)> kept;
    QElapsedTimer clock;
    clock.start();
    // The request stores the answer callback without calling it, so the wait runs out and returns
    // false.
    EXPECT_FALSE(ContactsLoader::waitForAccess([&](std::function<void(bool)> done) { kept = done; }, 50ms));
    // 45 rather than 50 allows for timer granularity.
    EXPECT_GE(clock.elapsed(), 45);
    kept(true);  // a late answer finds nobody waiting and does no harm

    // An answer from another thread ends the wait.
    std::thread other;
    // The answer is false, yet the wait returns true: the result says whether an answer came, not
    // whether access was granted.
    EXPECT_TRUE(ContactsLoader::waitForAccess(
        [&](std::function<void(bool)> done) { other = std::thread([done] { done(false); }); }, 60s));
    other.join();

    replaceAddressBook({{"Anna", "", {"1"}}});
    engine().Reset();
    // A request that is never answered still lets the load go on after 10 ms and read the book's
    // one person.
    const auto contents = ContactsLoader::againGetTheContact1(
        engine(), [](std::function<void(bool)>) {}, 10ms);
    EXPECT_EQ(contents->personCount(), 1);
}

}  // namespace
