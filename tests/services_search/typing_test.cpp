// Searching keystroke by keystroke starts from the last keystroke's finds;
// the results must be those of a match attempt on every contact.
#include "SearchTestSupport.h"

#include "services/search/DirectMatcher.h"
#include "services/search/KeptAnswers.h"
#include "services/search/Syllables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

using namespace search;

namespace {

const char* const kKeypad = "22233344455566677778889999";

struct Expected {
    std::vector<int> names;
    std::vector<int> phones;
};

// What the engine promises, worked out by trying the matcher on everyone:
// name matches among the contacts in the first query unit's bucket, best
// first; then the others whose phones hold the (mapped) query, in id order.
Expected judge(const SearchTree& tree, const std::vector<int>& ids, const std::u16string& typed) {
    Expected out;
    const CharTable* table = tree.find(ids.front())->table;
    const SearchData query = makeSearchData(0, typed, table);
    if (query.length() == 0) return out;
    const LetterMap& map = tree.letterMap();
    const CharInfo& first = query.charAt(0);
    int bucket = kOtherBucket;
    if (first.hasReadings()) {
        const std::string_view syl = syllable(first.readings[0]);
        bucket = syl.empty() ? kAllBucket : letterBucket(static_cast<char16_t>(syl[0]));
    } else if (first.isDigit()) {
        bucket = map.isSet() ? kAllBucket : 26 + (first.folded - u'0');
    } else if (first.isLetter()) {
        bucket = letterBucket(first.folded);
    }
    NameMatcher matcher;
    std::vector<std::tuple<int, int, int, int, const SearchData*>> ranked;
    std::vector<bool> named(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        const SearchData* data = tree.find(ids[i]);
        if (bucket != kAllBucket && !((data->bucketMask >> bucket) & 1)) continue;
        const std::int32_t score = matcher.match(*data, query, map, nullptr);
        if (score < 0) continue;
        named[i] = true;
        ranked.emplace_back(!NameMatcher::isComplete(score), !NameMatcher::isWholeName(score),
                            NameMatcher::startIndex(score), 0xFF - NameMatcher::endIndex(score), data);
    }
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        if (std::tie(std::get<0>(a), std::get<1>(a), std::get<2>(a), std::get<3>(a)) !=
            std::tie(std::get<0>(b), std::get<1>(b), std::get<2>(b), std::get<3>(b)))
            return std::tie(std::get<0>(a), std::get<1>(a), std::get<2>(a), std::get<3>(a)) <
                   std::tie(std::get<0>(b), std::get<1>(b), std::get<2>(b), std::get<3>(b));
        if (int c = compareRankingKeys(*std::get<4>(a), *std::get<4>(b))) return c < 0;
        return std::get<4>(a)->id < std::get<4>(b)->id;
    });
    for (const auto& r : ranked) out.names.push_back(std::get<4>(r)->id);
    std::u16string pattern = typed;
    for (char16_t& c : pattern) c = map.apply(c);
    for (size_t i = 0; i < ids.size(); ++i) {
        const SearchData* data = tree.find(ids[i]);
        if (!named[i] && !data->phones.empty() && data->phones.find(pattern) != std::u16string::npos)
            out.phones.push_back(ids[i]);
    }
    return out;
}

// A generated address book: Chinese names with polyphone characters,
// Latin names of both cases, names with digits and signs; numbers of
// several lengths, some with blanks and signs.
struct Book {
    std::vector<std::pair<std::u16string, std::u16string>> entries;  // name, phones text

    Book(unsigned seed, int count) {
        std::mt19937 rng(seed);
        auto pick = [&](const auto& list) { return list[rng() % std::size(list)]; };
        const char* family[] = {"张", "长", "单",   "曾",  "乐",   "区",   "朴", "覃",
                                "王", "李", "欧阳", "Lee", "MARY", "Ｗｕ", "o'"};
        const char* given[] = {"三", "小明", "长江", "重庆", "和", "乐乐", "少华", "朝阳",
                               "",   " Ann", "-Jo",  "7号",  "x9", "Zoë",  "〇七"};
        for (int i = 0; i < count; ++i) {
            std::string name = std::string(pick(family)) + pick(given);
            if (rng() % 4 == 0) name += pick(given);
            std::string phones;
            for (unsigned p = rng() % 3; p > 0; --p) {
                std::string number = rng() % 5 ? "1" : "0";
                for (unsigned d = 6 + rng() % 6; d > 0; --d) number += static_cast<char>('0' + rng() % 10);
                if (rng() % 6 == 0) number.insert(3, 1, ' ');
                if (rng() % 9 == 0) number = "+" + number;
                phones += number + "/";
            }
            entries.emplace_back(u16(name.c_str()), u16(phones.c_str()));
        }
    }
};

// What a user types to reach a contact: letters of its readings, its
// initials, keypad digits, pieces of its numbers, signs and blanks.
std::vector<std::u16string> typings(const Book& book, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::u16string> out = {u"zhang", u"zxm", u"chang", u"cq",   u"96",   u"94264", u"138", u"1 3", u"o'",
                                       u"-j",    u"ANN", u"ann",   u"〇七", u"长江", u"ｗｕ",  u"x9",  u"7h"};
    const char* letters = "abcdefghijklmnopqrstuvwxyz";
    for (int i = 0; i < 40; ++i) {
        std::u16string s;
        for (unsigned n = 1 + rng() % 6; n > 0; --n) s += static_cast<char16_t>(letters[rng() % 26]);
        out.push_back(s);
    }
    for (int i = 0; i < 40; ++i) {
        const auto& phones = book.entries[rng() % book.entries.size()].second;
        if (phones.size() > 8) out.push_back(phones.substr(rng() % 4, 2 + rng() % 6));
        std::u16string digits;
        for (unsigned n = 1 + rng() % 7; n > 0; --n) digits += static_cast<char16_t>(u'2' + rng() % 8);
        out.push_back(digits);
    }
    return out;
}

}  // namespace

TEST(Typing, EveryKeystrokeFindsWhatTheMatcherFindsInTheSameOrder) {
    for (unsigned seed : {1u, 2u}) {
        const Book book(seed, 700);
        SearchTree tree(&bundlePolyphones());
        std::vector<int> ids;
        for (size_t i = 0; i < book.entries.size(); ++i) {
            const int id = static_cast<int>((i * 7919 + seed) % 100003);  // ids not in name order
            tree.addContact(id, book.entries[i].first, book.entries[i].second);
            ids.push_back(id);
        }
        std::sort(ids.begin(), ids.end());
        for (const char* map : {"", kKeypad}) {
            tree.setMatchFunction(u16(map));
            for (const std::u16string& word : typings(book, seed)) {
                for (size_t n = 1; n <= word.size(); ++n) {
                    const std::u16string typed = word.substr(0, n);
                    std::vector<int> names, phones;
                    tree.search(typed, nullptr, &names, &phones);
                    const Expected expected = judge(tree, ids, typed);
                    ASSERT_EQ(names, expected.names)
                        << QString::fromStdU16String(typed).toStdString() << " map " << map;
                    ASSERT_EQ(phones, expected.phones)
                        << QString::fromStdU16String(typed).toStdString() << " map " << map;
                }
            }
        }
    }
}

TEST(Typing, ChangesBetweenKeystrokesAreSeenByTheNext) {
    SearchTree tree(&bundlePolyphones());
    addAll(tree, {{1, "张三", "138/"}, {2, "Zhao Li", ""}, {3, "李四", "1381/"}});
    std::vector<int> ids = {1, 2, 3};
    auto type = [&](const char* typed, bool names = true, bool phones = true) {
        std::vector<int> foundNames, foundPhones;
        tree.search(u16(typed), nullptr, names ? &foundNames : nullptr, phones ? &foundPhones : nullptr);
        const Expected expected = judge(tree, ids, u16(typed));
        if (names) {
            EXPECT_EQ(foundNames, expected.names) << typed;
        }
        if (phones) {
            EXPECT_EQ(foundPhones, expected.phones) << typed;
        }
        return std::make_pair(foundNames, foundPhones);
    };
    EXPECT_EQ(type("zh").first, (std::vector<int>{2, 1}));

    // A contact added, one removed, another changed while typing on.
    tree.addContact(4, u16("张飞"), u16(""));
    tree.deleteContact(2);
    tree.replaceContact(3, u16("郑和"), u16("1381/"));
    ids = {1, 3, 4};
    EXPECT_EQ(type("zha").first, (std::vector<int>{4, 1}));
    EXPECT_EQ(type("zh").first.size(), 3u);  // back one key

    // The map changing between keystrokes: the digits are read afresh.
    EXPECT_TRUE(type("9").first.empty());
    tree.setMatchFunction(u16(kKeypad));
    EXPECT_EQ(type("94").first.size(), 3u);

    // Only one stage asked for: the next keystroke is searched in full.
    tree.setMatchFunction(u16(""));
    type("13", true, false);
    EXPECT_EQ(type("138", false, true).second, (std::vector<int>{1, 3}));
}

// Prepared after loading, then typed with: the kept answers and the phone
// index are brought along through each single change (a contact added among
// the others or after them, removed, changed) and rebuilt after a batch;
// every keystroke after a change must still find what the matcher finds.
TEST(Typing, WhatIsKeptFollowsEachChangeToTheBook) {
    const Book book(7, 500);
    SearchTree tree(&bundlePolyphones());
    std::vector<int> ids;
    for (size_t i = 0; i < 400; ++i) {
        const int id = static_cast<int>((i * 7919 + 7) % 100003);
        tree.addContact(id, book.entries[i].first, book.entries[i].second);
        ids.push_back(id);
    }
    tree.prepare();
    std::vector<std::u16string> words = typings(book, 7);
    words.resize(70);
    auto typeAll = [&](const char* after) {
        std::sort(ids.begin(), ids.end());
        for (const char* map : {"", kKeypad}) {
            tree.setMatchFunction(u16(map));
            for (const std::u16string& word : words) {
                for (size_t n = 1; n <= word.size(); ++n) {
                    const std::u16string typed = word.substr(0, n);
                    std::vector<int> names, phones;
                    tree.search(typed, nullptr, &names, &phones);
                    const Expected expected = judge(tree, ids, typed);
                    const std::string where =
                        QString::fromStdU16String(typed).toStdString() + " map " + map + " after " + after;
                    ASSERT_EQ(names, expected.names) << where;
                    ASSERT_EQ(phones, expected.phones) << where;
                }
            }
        }
    };
    typeAll("loading");
    // The next rounds also type pieces of the numbers of the contacts next
    // to the change, whose places move.
    auto typeNumbersNear = [&](int id) {
        auto at = std::lower_bound(ids.begin(), ids.end(), id);
        for (auto it = at == ids.begin() ? at : at - 1; it != ids.end() && it <= at + 1; ++it) {
            const std::u16string phones(tree.find(*it)->phones.begin(), tree.find(*it)->phones.end());
            if (phones.size() > 6) words.push_back(phones.substr(1, 5));
        }
    };
    size_t next = 400;
    auto add = [&](int id) {
        tree.addContact(id, book.entries[next].first, book.entries[next].second);
        ++next;
        ids.push_back(id);
        std::sort(ids.begin(), ids.end());
        typeNumbersNear(id);
    };
    auto remove = [&](int id) {
        tree.deleteContact(id);
        ids.erase(std::find(ids.begin(), ids.end(), id));
        typeNumbersNear(id);
    };
    std::sort(ids.begin(), ids.end());
    add((ids[10] + ids[11]) / 2 + 1 == ids[11] ? ids[10] + 100004 : (ids[10] + ids[11]) / 2);
    typeAll("an add among the others");
    add(200000);
    typeAll("an add after the others");
    add(-5);
    typeAll("an add before the others");
    remove(ids[ids.size() / 2]);
    typeAll("a removal");
    tree.replaceContact(ids[3], book.entries[next++].first, u"13912345678/");
    typeAll("a change");
    remove(ids.front());
    add(-1);
    typeAll("a removal and an add");
    for (int k = 0; k < 80; ++k) add(300000 + k);
    words.resize(90);
    typeAll("a batch of adds");
}

// The matcher the search runs on every candidate must find NameMatcher's
// first match: same start, end and flags, and no match where it finds none.
TEST(Typing, DirectMatcherScoresAsTheNodeSearch) {
    const Book book(3, 400);
    std::vector<std::u16string> names;
    for (const auto& entry : book.entries) names.push_back(entry.first);
    // Names where the order of the search decides the first match: signs
    // before and between characters, starts beyond the last reported one,
    // one-character names, fan-outs of polyphones.
    const std::u16string he(30, u'和');
    for (const std::u16string& name :
         {std::u16string(u"-张-长"), std::u16string(u"a'b'c"), std::u16string(u"长"), std::u16string(u"q"),
          std::u16string(253, u'-') + u"长江", std::u16string(255, u'x') + u"ab", he + u"三", std::u16string(u"乐长重"),
          std::u16string(u"曾单区朴"), std::u16string(u"和"), std::u16string(u"和乐")})
        names.push_back(name);
    SearchTree tree(&bundlePolyphones());
    for (size_t i = 0; i < names.size(); ++i) tree.addContact(static_cast<int>(i + 1), names[i], u"");

    std::vector<std::u16string> queries = typings(book, 3);
    const std::u16string units = u"aceghinoqsuxyz029-'长和";
    for (char16_t a : units) {
        queries.push_back(std::u16string(1, a));
        for (char16_t b : units) {
            queries.push_back(std::u16string{a, b});
            for (char16_t c : std::u16string_view(u"ahn9")) queries.push_back(std::u16string{a, b, c});
        }
    }
    queries.push_back(std::u16string(20, u'h') + u"san");
    queries.push_back(std::u16string(22, u'h') + u"oe");

    NameMatcher judge;
    DirectMatcher direct;
    int gaveUp = 0;
    for (const char* map : {"", kKeypad}) {
        tree.setMatchFunction(u16(map));
        for (const std::u16string& typed : queries) {
            const SearchData query = makeSearchData(0, typed, tree.find(1)->table);
            for (int id = 1; id <= static_cast<int>(names.size()); ++id) {
                const SearchData* data = tree.find(id);
                const std::int32_t expected = judge.match(*data, query, tree.letterMap(), nullptr);
                const std::int32_t score = direct.match(*data, query, tree.letterMap());
                if (score == DirectMatcher::kGaveUp) {
                    ++gaveUp;
                    continue;
                }
                ASSERT_EQ(score, expected)
                    << QString::fromStdU16String(typed).toStdString() << " in "
                    << QString::fromStdU16String(std::u16string(data->name())).toStdString() << " map " << map;
            }
        }
    }
    EXPECT_GT(gaveUp, 0);  // the fan-out of 和 runs out of steps
}

// Short queries' answers are kept; going back and forth between the dial
// pad's map and none, changing the book or starting afresh must never serve
// an answer worked out under other conditions.
TEST(Typing, KeptAnswersFollowTheMapAndTheBook) {
    const Book book(5, 300);
    SearchTree tree(&bundlePolyphones());
    std::vector<int> ids;
    auto load = [&] {
        ids.clear();
        for (size_t i = 0; i < book.entries.size(); ++i) {
            tree.addContact(static_cast<int>(i + 1), book.entries[i].first, book.entries[i].second);
            ids.push_back(static_cast<int>(i + 1));
        }
    };
    auto check = [&](const char* typed, const char* map) {
        tree.setMatchFunction(u16(map));
        std::vector<int> names, phones;
        tree.search(u16(typed), nullptr, &names, &phones);
        const Expected expected = judge(tree, ids, u16(typed));
        EXPECT_EQ(names, expected.names) << typed << " map " << map;
        EXPECT_EQ(phones, expected.phones) << typed << " map " << map;
    };
    load();
    for (int round = 0; round < 2; ++round) {
        for (const char* map : {kKeypad, "", kKeypad}) {
            check("9", map);
            check("94", map);
            check("z", map);
            check("zh", map);
        }
    }
    // A contact whose name answers "9" with and without the map.
    tree.addContact(1000, u16("9张"), u16(""));
    ids.push_back(1000);
    check("9", kKeypad);
    check("9", "");
    tree.deleteContact(1000);
    ids.pop_back();
    check("9", "");
    check("94", kKeypad);

    // Afresh: the map is none again, whatever it was before.
    tree.reset();
    load();
    check("9", "");
    check("94", kKeypad);
    check("9", "");
}

TEST(KeptAnswers, TheLeastRecentlyUsedGoFirstWhenTheBudgetIsFull) {
    KeptAnswers kept;
    const std::vector<std::uint32_t> hundred(100, 7);
    kept.setBudget(size_t{1} << 20);
    ASSERT_EQ(kept.find(u"a", 1), nullptr);
    kept.keep(u"a", 1, hundred);
    const size_t one = kept.memoryBytes();
    kept.setBudget(2 * one + one / 2);  // room for two
    kept.keep(u"b", 1, hundred);
    ASSERT_NE(kept.find(u"a", 1), nullptr);  // "b" is now the least recently used
    kept.keep(u"c", 1, hundred);
    EXPECT_NE(kept.find(u"a", 1), nullptr);
    EXPECT_EQ(kept.find(u"b", 1), nullptr);
    EXPECT_NE(kept.find(u"c", 1), nullptr);
    EXPECT_EQ(kept.find(u"c", 2), nullptr);  // another map
    EXPECT_LE(kept.memoryBytes(), kept.budget());
    // A smaller budget lets the least recently used go, not everything.
    ASSERT_NE(kept.find(u"a", 1), nullptr);
    kept.setBudget(one + one / 2);
    EXPECT_NE(kept.find(u"a", 1), nullptr);
    EXPECT_EQ(kept.find(u"c", 1), nullptr);
    // A single key goes after longer queries, however long unused.
    kept.setBudget(2 * one + one / 2);
    kept.keep(u"ab", 1, hundred);
    ASSERT_NE(kept.find(u"ab", 1), nullptr);
    kept.keep(u"cd", 1, hundred);
    EXPECT_NE(kept.find(u"a", 1), nullptr);
    EXPECT_EQ(kept.find(u"ab", 1), nullptr);
    EXPECT_NE(kept.find(u"cd", 1), nullptr);
    // Longer queries, blanks and units from U+0100 are not kept.
    kept.keep(u"abcdefg", 1, {});
    kept.keep(u" ", 1, {});
    kept.keep(u"张", 1, {});
    EXPECT_EQ(kept.find(u"abcdefg", 1), nullptr);
    EXPECT_EQ(kept.find(u"张", 1), nullptr);
}

TEST(KeptAnswers, PlacesFollowAContactComingAndGoing) {
    KeptAnswers kept;
    kept.setBudget(size_t{1} << 20);
    kept.keep(u"ab", 1, {4, 0, 9, 2});
    kept.placeTaken(2);  // everyone from place 2 on moves up
    EXPECT_EQ(*kept.find(u"ab", 1), (std::vector<std::uint32_t>{5, 0, 10, 3}));
    kept.placeLeft(5);  // the one at 5 leaves, later ones move down
    EXPECT_EQ(*kept.find(u"ab", 1), (std::vector<std::uint32_t>{0, 9, 3}));
}
