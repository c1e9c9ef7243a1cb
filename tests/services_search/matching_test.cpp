// The matcher, the ranking and the phone stage of the engine.
#include "SearchTestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace search;

namespace {

std::vector<int> namesFor(SearchTree& tree, const char* query, std::vector<int>* phones = nullptr) {
    std::vector<int> names;
    tree.search(u16(query), nullptr, &names, phones);
    return names;
}

}  // namespace

TEST(NameMatch, PinyinInitialsWholeSyllablesAndCharacters) {
    SearchTree tree(&bundlePolyphones());
    addAll(tree, {{1, "张三", ""}, {2, "John Smith", ""}});
    struct Case {
        const char* query;
        int id;
        bool matches;
    };
    const Case cases[] = {
        {"z", 1, true},        {"zs", 1, true},       {"zsan", 1, true},    {"zhangs", 1, true},
        {"zhsan", 1, true},    {"zhangsan", 1, true}, {"张", 1, true},      {"张三", 1, true},
        {"ZhangSan", 1, true}, {"zangs", 1, false},   {"sz", 1, false},     {"zhangsanf", 1, false},
        {"johns", 2, true},    {"hnsmi", 2, true},    {"jsmith", 2, false}, {"JOHN", 2, true},
    };
    for (const auto& c : cases) {
        auto names = namesFor(tree, c.query);
        bool found = std::find(names.begin(), names.end(), c.id) != names.end();
        EXPECT_EQ(found, c.matches) << c.query;
    }
}

TEST(NameMatch, SurnameReadingsAndSkippedSigns) {
    SearchTree tree(&bundlePolyphones());
    addAll(tree, {{1, "曾小明", ""}, {2, "单田芳", ""}, {3, "Mary-Ann", ""}, {4, "长江", ""}});
    const std::pair<const char*, int> cases[] = {
        {"zxm", 1}, {"cxm", 1}, {"shantf", 2}, {"dtf", 2}, {"maryann", 3}, {"ryan", 3}, {"zj", 4}, {"cj", 4},
    };
    for (auto [query, id] : cases) EXPECT_EQ(namesFor(tree, query), std::vector<int>{id}) << query;
}

TEST(Ranking, OrdersByCompletenessWholeNameStartAndPinyin) {
    struct Case {
        std::vector<NamedContact> contacts;
        const char* query;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {{{1, "张三丰", ""}, {2, "张三", ""}}, "zs", {2, 1}},
        {{{1, "张三丰", ""}, {2, "张三", ""}}, "zhangsan", {2, 1}},
        {{{1, "李张", ""}, {2, "张李", ""}}, "z", {2, 1}},
        {{{1, "白一", ""}, {2, "安一", ""}}, "y", {2, 1}},                       // an before bai
        {{{1, "王五", ""}, {2, "王伍", ""}, {3, "王午", ""}}, "ww", {1, 2, 3}},  // same pinyin ties by character
        {{{9, "Anna", ""}, {4, "Anna", ""}}, "an", {4, 9}},                      // equal names keep id order
        {{{1, "Bob", ""}, {2, "鲍勃", ""}}, "", {2, 1}},                         // readings before other characters
        {{{1, "欧阳娜娜丰", ""}, {2, "欧阳娜娜安", ""}}, "", {2, 1}},  // told apart after the fourth character
        {{{1, "Anna Lee", ""}, {2, "Anna", ""}}, "", {2, 1}},          // a prefix comes first
    };
    for (const auto& c : cases) {
        SearchTree tree(&bundlePolyphones());
        addAll(tree, c.contacts);
        EXPECT_EQ(namesFor(tree, c.query), c.expected) << c.query;
    }
}

TEST(Search, BlanksOnlyFindsNothingAndEmptyListsEveryone) {
    SearchTree tree(&bundlePolyphones());
    addAll(tree, {{3, "张三", "13800138000/"}, {1, "李四", ""}, {2, "   ", "555/"}});
    std::vector<int> names, phones;
    tree.search(u16("   "), nullptr, &names, &phones);
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(phones.empty());

    tree.search(u16(""), nullptr, &names, &phones);
    EXPECT_EQ(names, (std::vector<int>{1, 3, 2}));  // li, zhang, then the empty name
    EXPECT_TRUE(phones.empty());
    names.clear();
    tree.search(std::nullopt, nullptr, &names, nullptr);
    EXPECT_EQ(names.size(), 3u);
}

TEST(Search, PhoneStageFindsOnlyContactsNotMatchedByName) {
    SearchTree tree(&bundlePolyphones());
    addAll(tree, {{1, "张三", "13800138000/"},
                  {2, "李四", "+86 138/"},
                  {3, "Room 138", "0138/"},
                  {4, "王五", ""},
                  {5, "赵六", "1 39/"}});
    std::vector<int> names, phones;
    tree.search(u16("138"), nullptr, &names, &phones);
    EXPECT_EQ(names, std::vector<int>{3});
    EXPECT_EQ(phones, (std::vector<int>{1, 2}));

    names.clear();
    phones.clear();
    tree.search(u16("1 3"), nullptr, &names, &phones);  // the name ignores blanks, the number keeps them
    EXPECT_EQ(names, std::vector<int>{3});
    EXPECT_EQ(phones, std::vector<int>{5});
}

TEST(Search, CandidateListRestrictsTheSearch) {
    SearchTree tree(&bundlePolyphones());
    addAll(tree, {{1, "张三", ""}, {2, "张四", ""}, {3, "周五", ""}});
    std::vector<int> names;
    const std::vector<int> candidates = {3, 2, 77};
    tree.search(u16("z"), &candidates, &names, nullptr);
    EXPECT_EQ(names, (std::vector<int>{2, 3}));
}

TEST(Search, LetterMapTurnsKeypadDigitsIntoLetters) {
    SearchTree tree(&bundlePolyphones());
    addAll(tree, {{1, "张三", "555/"}, {2, "Wu Gang", ""}, {3, "李四", "9400/"}});
    tree.setMatchFunction(u16("22233344455566677778889999"));
    std::vector<int> names, phones;
    tree.search(u16("94"), nullptr, &names, &phones);
    EXPECT_EQ(names, std::vector<int>{1});  // z=9, h=4
    EXPECT_EQ(phones, std::vector<int>{3});
    names.clear();
    tree.search(u16("9842"), nullptr, &names, nullptr);
    EXPECT_EQ(names, std::vector<int>{2});  // wuga
}

TEST(Search, MappedDigitsFindWhatAFullScanFinds) {
    // With a map, a leading digit narrows the scan to the buckets its
    // letters start; the result must equal a match attempt on everyone.
    SearchTree tree(&bundlePolyphones());
    addAll(tree, {{1, "张三", "9/"},
                  {2, "Wu Gang", ""},
                  {3, "李四", "9400/"},
                  {4, "Room 9", ""},
                  {5, "夏雨", ""},
                  {6, "曾小明", ""},
                  {7, "Ｗｕ", ""},
                  {8, "单田芳", ""},
                  {9, "x9y", ""},
                  {10, "", "999/"}});
    tree.setMatchFunction(u16("22233344455566677778889999"));
    std::vector<int> all;
    for (int id = 1; id <= 10; ++id) all.push_back(id);
    for (const char* query : {"9", "94", "99", "92", "7", "2", "4", "0", "96", "9 4"}) {
        std::vector<int> narrowed, scanned, phonesA, phonesB;
        tree.search(u16(query), nullptr, &narrowed, &phonesA);
        tree.search(u16(query), &all, &scanned, &phonesB);
        EXPECT_EQ(narrowed, scanned) << query;
        EXPECT_EQ(phonesA, phonesB) << query;
    }
}

TEST(DisplayPinyin, GivesTheTextAndMatchedLetterPositions) {
    struct Case {
        const char* name;
        const char* query;
        const char* text;
        std::vector<int> positions;
    };
    const Case cases[] = {
        {"张三", "zs", "ZhangSan", {0, 5}},
        {"张三", "zhangsan", "ZhangSan", {0, 1, 2, 3, 4, 5, 6, 7}},
        {"张三", "li", "ZhangSan", {}},
        {"张 三", "三", "ZhangSan", {5}},
        {"John Smith", "hnsmi", "JohnSmith", {2, 3, 4, 5, 6}},
        {"长江", "cj", "ChangJiang", {0, 5}},  // the matched reading is shown
    };
    for (const auto& c : cases) {
        SearchTree tree(&bundlePolyphones());
        tree.addContact(1, u16(c.name), u"");
        tree.search(u16(c.query), nullptr, nullptr, nullptr);
        std::u16string text;
        std::vector<int> positions;
        ASSERT_TRUE(tree.displayPinyin(1, text, &positions));
        EXPECT_EQ(text, u16(c.text)) << c.query;
        EXPECT_EQ(positions, c.positions) << c.query;
    }
    SearchTree tree(&bundlePolyphones());
    std::u16string text;
    EXPECT_FALSE(tree.displayPinyin(5, text, nullptr));
}

TEST(Limits, StorageGrowsBeyondTheOldFixedSizes) {
    SearchTree tree(&bundlePolyphones());
    const int count = 13000;  // beyond 49 blocks of 256 values
    for (int id = count; id >= 1; --id) tree.addContact(id, u"Lee", u"5/");
    std::vector<int> names;
    tree.search(u16("lee"), nullptr, &names, nullptr);
    ASSERT_EQ(static_cast<int>(names.size()), count);
    EXPECT_EQ(names.front(), 1);
    EXPECT_EQ(names.back(), count);

    // A name and a number longer than the old 255-unit buffers and a
    // pattern longer than the old 128-entry failure table.
    std::u16string longName(300, u'a');
    longName += u"zz";
    std::u16string longPhone(400, u'7');
    longPhone += u"/";
    tree.addContact(count + 1, longName, longPhone);
    std::u16string pattern(200, u'7');
    std::vector<int> phones;
    names.clear();
    tree.search(pattern, nullptr, &names, &phones);
    EXPECT_EQ(phones, std::vector<int>{count + 1});
    std::u16string text;
    std::vector<int> positions;
    ASSERT_TRUE(tree.phoneWithPositions(count + 1, text, &positions));
    EXPECT_EQ(text, longPhone);
    EXPECT_EQ(positions.size(), 200u);
    ASSERT_TRUE(tree.displayPinyin(count + 1, text, &positions));
    EXPECT_EQ(text.size(), 302u);

    // A match may not start at position 255 or later.
    names.clear();
    tree.search(u16("zz"), nullptr, &names, nullptr);
    EXPECT_TRUE(names.empty());
}

TEST(Store, ManyRemovalsKeepTheRestIntact) {
    // Removing most contacts makes the store move the others; they must
    // stay findable by name and number, in every bucket.
    SearchTree tree(&bundlePolyphones());
    const std::u16string longNumber = std::u16string(200, u'5') + u"/";
    for (int id = 1; id <= 2000; ++id)
        tree.addContact(id, id % 2 ? u16("张三") : u16("Li 7"), std::u16string(u"138") + longNumber);
    for (int id = 1; id <= 2000; ++id)
        if (id % 10 != 0 && id % 10 != 5) tree.deleteContact(id);
    std::vector<int> expectedZhang, expectedLi;
    for (int id = 5; id <= 2000; id += 5) (id % 2 ? expectedZhang : expectedLi).push_back(id);
    EXPECT_EQ(namesFor(tree, "zs"), expectedZhang);
    EXPECT_EQ(namesFor(tree, "li7"), expectedLi);
    EXPECT_EQ(namesFor(tree, "7"), expectedLi);
    std::vector<int> phones;
    std::vector<int> names;
    tree.search(u16("1385"), nullptr, &names, &phones);
    EXPECT_EQ(phones.size(), 400u);
    std::u16string text;
    ASSERT_TRUE(tree.displayPinyin(5, text, nullptr));
    EXPECT_EQ(text, u16("ZhangSan"));
    EXPECT_EQ(tree.contactCount(), 400u);
}

TEST(Store, AddKeepsTheFirstEntryAndDeleteRemovesFromEveryBucket) {
    SearchTree tree(&bundlePolyphones());
    tree.addContact(1, u16("张三"), u"111/");
    tree.addContact(1, u16("李四"), u"222/");
    EXPECT_EQ(namesFor(tree, "zs"), std::vector<int>{1});
    EXPECT_TRUE(namesFor(tree, "ls").empty());
    tree.replaceContact(1, u16("李四"), u"222/");
    EXPECT_EQ(namesFor(tree, "ls"), std::vector<int>{1});
    tree.deleteContact(1);
    std::vector<int> phones;
    EXPECT_TRUE(namesFor(tree, "", &phones).empty());
    EXPECT_EQ(tree.contactCount(), 0u);
}

TEST(Ranking, OrderAfterAddsAndRemovalsEqualsAFreshStore) {
    // Names that tie on the first ranking rules and differ late in their
    // sort keys, so the name order decides.
    const char* names[] = {"Anna", "Anna Lee", "Annabel Lee", "Annabel Leigh", "张三",       "张三丰", "张伞",
                           "安一", "白一",     "Zhang San",   "欧阳娜娜丰",    "欧阳娜娜安", "Ｌｅｅ", "lee"};
    const std::u16string number = std::u16string(200, u'5') + u"/";
    std::map<int, std::u16string> current;
    SearchTree tree(&bundlePolyphones());
    auto add = [&](int id, const char* name = nullptr) {
        current.emplace(id, u16(name ? name : names[static_cast<size_t>(id) % std::size(names)]));
        tree.addContact(id, current.at(id), number);
    };
    auto remove = [&](int id) {
        current.erase(id);
        tree.deleteContact(id);
    };
    auto expectSameAsFresh = [&](const char* step) {
        SearchTree fresh(&bundlePolyphones());
        for (const auto& [id, name] : current) fresh.addContact(id, name, number);
        for (const char* query : {"", "a", "z", "zs", "l", "y", "5"}) {
            std::vector<int> got, want;
            tree.search(u16(query), nullptr, &got, nullptr);
            fresh.search(u16(query), nullptr, &want, nullptr);
            ASSERT_EQ(got, want) << step << " query " << query;
        }
    };

    for (int id = 1000; id < 2400; id += 2) add(id);
    expectSameAsFresh("first batch");
    for (int id = 1199; id > 1170; id -= 2) {  // each sorts just before the last: one gap halves each time
        add(id, "Crowd");
        expectSameAsFresh("crowded gap");
    }
    for (int id = 1001; id < 1081; id += 2) {  // single adds between searches, then past the limit of placements
        add(id);
        expectSameAsFresh("single add");
    }
    for (int id = 1000; id < 2300; ++id)  // enough removals to make the store move the rest
        if (current.count(id)) remove(id);
    expectSameAsFresh("after removals");
    add(5);
    add(3001);
    expectSameAsFresh("adds after removals");
}

TEST(Ranking, LargeResultsComeInTheOrderOfEachAdjacentPair) {
    // A few thousand contacts: large result sets take another sorting path
    // than small ones, and must agree with the order of each pair alone.
    const char* family[] = {"张", "李", "曾", "单", "Anna", "Lee", "欧阳", "Ｌｉ", "王"};
    const char* given[] = {"三", "小明", "", " Smith", "娜娜", "a", "7", "长江", "Zhang"};
    SearchTree tree(&bundlePolyphones());
    int id = 0;
    for (int round = 0; round < 40; ++round)
        for (const char* f : family)
            for (const char* g : given) {
                id = (id * 7919 + 13) % 100003;  // ids not in name order
                tree.addContact(id, u16(f) + u16(g) + (round % 3 ? u16("") : u16(" Jr")), u"1/");
            }
    for (const char* query : {"", "a", "z", "l", "zs"}) {
        std::vector<int> names;
        tree.search(u16(query), nullptr, &names, nullptr);
        ASSERT_FALSE(names.empty()) << query;
        for (size_t i = 0; i + 1 < names.size(); ++i) {
            const std::vector<int> pair = {names[i], names[i + 1]};
            std::vector<int> alone;
            tree.search(u16(query), &pair, &alone, nullptr);
            ASSERT_EQ(alone, pair) << query << " at " << i;
        }
    }
}

TEST(Search, FindsExactlyTheContactsTheMatcherAccepts) {
    // The scan passes over contacts that cannot match before trying them;
    // what it finds must be what a match attempt on each contact gives.
    SearchTree tree(&bundlePolyphones());
    addAll(tree, {{1, "张三", ""},
                  {2, "Mary-Ann", ""},
                  {3, "Room 9", ""},
                  {4, "单田芳", ""},
                  {5, "曾小明", ""},
                  {6, "Ｗｕ Li", ""},
                  {7, "Zoë O'Neil", ""},
                  {8, "x9y", ""},
                  {9, "长江7号", ""},
                  {10, "李-白", ""},
                  {11, "Éva", ""},
                  {12, "〇〇七", ""}});
    const char* queries[] = {"z", "zs",   "shan", "dtf", "cxm", "ry-an", "-",  "-a", "9",   "x9", "7",    "94",
                             "ë", "on'n", "'",    "长",  "江7", "Ｗ",    "wu", "é",  "l-b", "lb", "〇七", "Éva"};
    NameMatcher matcher;
    for (const char* map : {"", "22233344455566677778889999"}) {
        tree.setMatchFunction(u16(map));
        for (const char* query : queries) {
            std::vector<int> found;
            tree.search(u16(query), nullptr, &found, nullptr);
            std::sort(found.begin(), found.end());
            std::vector<int> accepted;
            for (int id = 1; id <= 12; ++id) {
                const SearchData* data = tree.find(id);
                const SearchData queryRecord = makeSearchData(0, u16(query), data->table);
                if (matcher.match(*data, queryRecord, tree.letterMap(), nullptr) >= 0) accepted.push_back(id);
            }
            for (int id : accepted) {  // restricted to one contact, nothing else narrows the scan
                std::vector<int> alone;
                const std::vector<int> one = {id};
                tree.search(u16(query), &one, &alone, nullptr);
                EXPECT_EQ(alone, one) << query << " map " << map;
            }
            // Unrestricted, the first query unit's bucket may leave out more.
            EXPECT_TRUE(std::includes(accepted.begin(), accepted.end(), found.begin(), found.end()))
                << query << " map " << map;
        }
    }
}

TEST(Search, CharacterWhoseFirstReadingIsEmptyIsFoundByItself) {
    // A polyphone record may list the empty syllable first; the character
    // then sits in no letter bucket by that reading, yet typing it finds it.
    PolyphoneList list;
    const std::string data = "5F20 393 369\n";  // 张: the empty syllable, then zhang
    list.feed(data.data(), data.size(), true);
    SearchTree tree(&list);
    addAll(tree, {{1, "张三", ""}, {2, "李四", ""}});
    const std::pair<const char*, std::vector<int>> cases[] = {
        {"张", {1}}, {"张三", {1}}, {"z", {1}}, {"zs", {1}}, {"l", {2}},
    };
    for (const auto& [query, expected] : cases) EXPECT_EQ(namesFor(tree, query), expected) << query;
    std::u16string text;
    std::vector<int> positions;
    tree.search(u16("zs"), nullptr, nullptr, nullptr);
    ASSERT_TRUE(tree.displayPinyin(1, text, &positions));
    EXPECT_EQ(text, u16("ZhangSan"));
    EXPECT_EQ(positions, (std::vector<int>{0, 5}));
}

TEST(NameMatch, RepeatedPolyphonesEndInReasonableWork) {
    // 和 reads he, hu and huo: every further character triples the chains a
    // query of h's can take. Failed places are not explored twice, so these
    // searches end, and the match found is still the first in search order.
    SearchTree tree(&bundlePolyphones());
    const std::u16string he(30, u'和');
    tree.addContact(1, he.substr(0, 24), u"");
    tree.addContact(2, he + u"三", u"");
    const std::u16string h20(20, u'h');
    struct Case {
        std::u16string query;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {std::u16string(22, u'h') + u"oe", {}},  // fails only at its last letters
        {h20 + u"s", {2}},                       // the h's must end just before 三
        {h20 + u"san", {2}},
        {std::u16string(24, u'h'), {1, 2}},  // the whole of 1 first
    };
    for (const auto& c : cases) {
        std::vector<int> names;
        tree.search(c.query, nullptr, &names, nullptr);
        EXPECT_EQ(names, c.expected) << c.query.size();
    }

    // Chains start at the leftmost possible character and take the highest
    // reading first: characters 10 to 29 as huo, then san.
    tree.search(h20 + u"s", nullptr, nullptr, nullptr);
    std::u16string text;
    std::vector<int> positions;
    ASSERT_TRUE(tree.displayPinyin(2, text, &positions));
    std::u16string expectedText;
    for (int i = 0; i < 10; ++i) expectedText += u"He";
    for (int i = 0; i < 20; ++i) expectedText += u"Huo";
    expectedText += u"San";
    EXPECT_EQ(text, expectedText);
    std::vector<int> expectedPositions;
    for (int i = 0; i < 20; ++i) expectedPositions.push_back(20 + 3 * i);
    expectedPositions.push_back(80);
    EXPECT_EQ(positions, expectedPositions);
}
