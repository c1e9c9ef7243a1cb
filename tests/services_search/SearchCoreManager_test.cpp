// The front end: lists, phones text, highlighting look-ups, letter map and
// use from two threads.
#include "SearchTestSupport.h"

#include "platform/core/Paths.h"
#include "services/search/SearchCoreManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
// Gives the keypad digit for each letter from a to z in order, so a keypad search for 94 matches
// names starting with zh.
const QString kKeypad = QStringLiteral("22233344455566677778889999");
}

TEST(SearchCoreManager, PhoneLookupReturnsTheOneMatchingNumber) {
    SearchCoreManager manager(bundlePolyphonePath());
    manager.AddContact(7, QStringLiteral("Alice"), {QStringLiteral("13800138000"), QStringLiteral("0755 8888")});
    QList<int> names, phones;
    // 8888 appears in the second number only; names stay empty because the digits match no name.
    manager.Search(QStringLiteral("8888"), nullptr, &names, &phones);
    EXPECT_TRUE(names.isEmpty());
    EXPECT_EQ(phones, QList<int>{7});

    QStringList number;
    QList<QList<int>> positions;
    // GetPhoneNum answers for the last search. It returns only the number that matched, plus the
    // matched positions within it counting the space, so 8888 sits at 5 to 8 in 0755 8888.
    ASSERT_TRUE(manager.GetPhoneNum(7, number, positions));
    EXPECT_EQ(number, QStringList{QStringLiteral("0755 8888")});
    EXPECT_EQ(positions, (QList<QList<int>>{{5, 6, 7, 8}}));

    // A new search changes what GetPhoneNum reports: 0013 starts at index 3 of 13800138000.
    manager.Search(QStringLiteral("0013"), nullptr, &names, &phones);
    ASSERT_TRUE(manager.GetPhoneNum(7, number, positions));
    EXPECT_EQ(number, QStringList{QStringLiteral("13800138000")});
    EXPECT_EQ(positions, (QList<QList<int>>{{3, 4, 5, 6}}));

    // An unknown id returns false and empties the number output.
    EXPECT_FALSE(manager.GetPhoneNum(8, number, positions));
    EXPECT_TRUE(number.isEmpty());
}

TEST(SearchCoreManager, ChangeToOranagePhonesCutsTheNumberAroundTheMatch) {
    struct Case {
        QList<int> positions;
        QStringList numbers;
        QList<QList<int>> shifted;
    };
    // The numbers are joined with a slash after each one, and the positions index this joined
    // text.
    const QString phones = QStringLiteral("111/2345/67/");
    // Example: positions 5 and 6 fall in 2345, which starts at index 4, so they become 1 and 2
    // within that number; position 10 becomes 1 in 67, which starts at 9.
    const Case cases[] = {
        {{0, 1}, {QStringLiteral("111")}, {{0, 1}}},
        {{5, 6}, {QStringLiteral("2345")}, {{1, 2}}},
        {{10}, {QStringLiteral("67")}, {{1}}},
        {{}, {}, {}},
    };
    for (const auto& c : cases) {
        QStringList numbers;
        QList<QList<int>> shifted;
        SearchCoreManager::ChangeToOranagePhones(phones, c.positions, numbers, shifted);
        EXPECT_EQ(numbers, c.numbers);
        EXPECT_EQ(shifted, c.shifted);
    }
}

TEST(SearchCoreManager, SearchesListsAndHighlights) {
    SearchCoreManager manager(bundlePolyphonePath());
    manager.AddContact(1, QStringLiteral("张三"), {QStringLiteral("13800138000")});
    manager.AddContact(2, QStringLiteral("李四"), {});
    manager.AddContact(3, QStringLiteral("安"), {QStringLiteral("94")});
    // The outputs are pre-filled to prove that each search overwrites them.
    QList<int> names{99}, phones{98};

    // An empty query lists every contact ordered by pinyin and no phones, while a blank query
    // lists nothing.
    manager.Search(QString(), nullptr, &names, &phones);
    EXPECT_EQ(names, (QList<int>{3, 2, 1}));  // an, li, zhang
    EXPECT_TRUE(phones.isEmpty());

    manager.Search(QStringLiteral("  "), nullptr, &names, &phones);
    EXPECT_TRUE(names.isEmpty());
    EXPECT_TRUE(phones.isEmpty());

    // With the keypad map, 94 matches the initials of zhang (z is 9, h is 4) and the digits of
    // contact 3's number, but not an.
    manager.SearchWithFunc(kKeypad, QStringLiteral("94"), nullptr, &names, &phones);
    EXPECT_EQ(names, QList<int>{1});
    EXPECT_EQ(phones, QList<int>{3});

    manager.Search(QStringLiteral("zs"), nullptr, &names, &phones);  // clears the map again
    EXPECT_EQ(names, QList<int>{1});
    QString pinyin = QStringLiteral("stale");
    QList<int> positions{42};
    // Highlight positions come from the last query: zs marks the Z and S of ZhangSan at 0 and 5,
    // and the earlier contents of both outputs are replaced.
    ASSERT_TRUE(manager.GetPinYin(1, pinyin, &positions));
    EXPECT_EQ(pinyin, QStringLiteral("ZhangSan"));
    EXPECT_EQ(positions, (QList<int>{0, 5}));
    ASSERT_TRUE(manager.GetPinYin(2, pinyin, &positions));
    EXPECT_EQ(pinyin, QStringLiteral("LiSi"));
    EXPECT_TRUE(positions.isEmpty());
    // An unknown id returns false and clears both outputs.
    EXPECT_FALSE(manager.GetPinYin(5, pinyin, &positions));
    EXPECT_TRUE(pinyin.isEmpty());
    EXPECT_TRUE(positions.isEmpty());

    manager.SetMatchFunction(kKeypad);
    manager.SetMatchFunction(QString(kKeypad));  // equal text: nothing changes
    // SearchDefault uses the map set above, so 54 reads as l then i.
    manager.SearchDefault(QStringLiteral("54"), nullptr, &names, nullptr);
    EXPECT_EQ(names, QList<int>{2});  // li

    manager.Reset();
    EXPECT_EQ(manager.contactCount(), 0);
    manager.SearchDefault(QStringLiteral("54"), nullptr, &names, nullptr);
    EXPECT_TRUE(names.isEmpty());  // the map went with the reset
}

// Finishing a load works out answers under the keypad's map and none; the
// map in use and what the last query highlights stay as they were.
TEST(SearchCoreManager, FinishingALoadKeepsTheMapAndTheLastQuery) {
    SearchCoreManager manager(bundlePolyphonePath());
    manager.AddContact(1, QStringLiteral("张三"), {QStringLiteral("138")});
    manager.SetMatchFunction(QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
    QList<int> names, phones;
    manager.SearchDefault(QStringLiteral("zs"), nullptr, &names, &phones);
    // Added after the query, so FinishLoading must take this contact in.
    manager.AddContact(2, QStringLiteral("赵四"), {});
    manager.FinishLoading();

    QString pinyin;
    QList<int> positions;
    ASSERT_TRUE(manager.GetPinYin(1, pinyin, &positions));
    // The last query's highlight survives FinishLoading.
    EXPECT_EQ(positions, (QList<int>{0, 5}));
    manager.SearchDefault(QStringLiteral("z"), nullptr, &names, &phones);
    // The alphabet map set earlier is still in use.
    EXPECT_EQ(names, (QList<int>{1, 2}));  // zhang, zhao
    manager.SearchWithFunc(kKeypad, QStringLiteral("9"), nullptr, &names, &phones);
    EXPECT_EQ(names, (QList<int>{1, 2}));
    manager.Search(QStringLiteral("9"), nullptr, &names, &phones);
    // Search uses no map, so 9 matches neither name, and neither contact's numbers contain a 9.
    EXPECT_TRUE(names.isEmpty());
}

TEST(SearchCoreManager, ReplaceAndDelete) {
    SearchCoreManager manager(bundlePolyphonePath());
    manager.AddContact(1, QStringLiteral("张三"), {QStringLiteral("111")});
    // A second add with an id already in use keeps the first contact, so 222 finds nothing until
    // ReplaceContact.
    manager.AddContact(1, QStringLiteral("王五"), {QStringLiteral("222")});
    QList<int> names, phones;
    manager.Search(QStringLiteral("222"), nullptr, &names, &phones);
    EXPECT_TRUE(phones.isEmpty());
    manager.ReplaceContact(1, QStringLiteral("王五"), {QStringLiteral("222")});
    manager.Search(QStringLiteral("222"), nullptr, &names, &phones);
    EXPECT_EQ(phones, QList<int>{1});
    manager.DeleteContact(1);
    manager.Search(QString(), nullptr, &names, &phones);
    EXPECT_TRUE(names.isEmpty());
}

TEST(SearchCoreManager, PolyphoneDataDecidesTheFurtherReadings) {
    struct Case {
        QString polyphones;
        bool foundByChang;
    };
    // A missing polyphone file still builds a manager; only the zhang reading of 长 is known then.
    const Case cases[] = {{bundlePolyphonePath(), true}, {QStringLiteral("/nonexistent/multipy_unicode.dat"), false}};
    for (const auto& c : cases) {
        SearchCoreManager manager(c.polyphones);
        manager.AddContact(1, QStringLiteral("长江"), {});
        QList<int> names, phones;
        manager.Search(QStringLiteral("zj"), nullptr, &names, &phones);
        EXPECT_EQ(names, QList<int>{1});
        manager.Search(QStringLiteral("cj"), nullptr, &names, &phones);
        EXPECT_EQ(names.contains(1), c.foundByChang) << c.polyphones.toStdString();
    }
}

TEST(SearchCoreManager, SharedInstanceLoadsTheBundleData) {
    // Set before share(), which loads its data from the bundle directory.
    platform::Paths::setBundleDir(QStringLiteral(PHONE_BUNDLE_DIR));
    SearchCoreManager& shared = SearchCoreManager::share();
    EXPECT_EQ(&shared, &SearchCoreManager::share());
    shared.AddContact(424242, QStringLiteral("曾小明"), {});
    QList<int> names;
    shared.Search(QStringLiteral("zxm"), nullptr, &names, nullptr);
    EXPECT_TRUE(names.contains(424242));
    // The shared instance outlives the test, so the added contact is removed again.
    shared.DeleteContact(424242);
}

TEST(SearchCoreManager, WorkerAddsWhileMainThreadSearches) {
    SearchCoreManager manager(bundlePolyphonePath());
    constexpr int kContacts = 3000;
    std::atomic<bool> done{false};
    // A worker adds contacts while the main thread searches and reads pinyin, so the manager is
    // used from two threads at once.
    std::thread worker([&] {
        for (int id = 1; id <= kContacts; ++id)
            manager.AddContact(id, id % 2 ? QStringLiteral("张三") : QStringLiteral("Zoe"), {QString::number(id)});
        done = true;
    });
    QList<int> names, phones;
    int searches = 0;
    // At least 10 searches run, and the loop keeps going until the worker has finished.
    while (!done || searches < 10) {
        manager.Search(QStringLiteral("z"), nullptr, &names, &phones);
        QString pinyin;
        if (!names.isEmpty()) manager.GetPinYin(names.first(), pinyin, nullptr);
        ++searches;
    }
    worker.join();
    manager.Search(QStringLiteral("z"), nullptr, &names, &phones);
    // Every contact matches z, as zhang or as Zoe, so the final search must return all 3000.
    EXPECT_EQ(names.size(), kContacts);
}
