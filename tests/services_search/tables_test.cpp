// The generated tables: readings of the CJK block, syllable ranks, polyphone
// parsing and the classification of characters.
#include "SearchTestSupport.h"

#include "services/search/CharInfo.h"
#include "services/search/PinyinInitial.h"
#include "services/search/ReadingTable.h"
#include "services/search/Syllables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace search;

TEST(ReadingTable, HoldsTheTellingRows) {
    struct Row {
        char16_t unit;
        int value;
        const char* syllable;
    };
    const Row rows[] = {
        {0x4E00, 348, "yi"},    {0x4E2D, 376, "zhong"}, {0x5F20, 370, "zhang"}, {0x674E, 164, "li"},
        {0x738B, 324, "wang"},  {0x59DA, 220, "yao"},   {0x5415, 404, "lv"},    {0x4F5B, 406, "fo"},
        {0x957F, 370, "zhang"}, {0x884C, 108, "hang"},  {0x4E50, 161, "le"},    {0x66FE, 28, "ceng"},
        {0x5355, 57, "dan"},    {0x8BF6, 395, "ei"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.syllable);
        // Table values are syllable indexes plus one, so 0x4E00 gives 348 and syllable(347) is
        // "yi".
        EXPECT_EQ(cjkTableValue(row.unit), row.value);
        EXPECT_EQ(syllable(row.value - 1), row.syllable);
    }
}

TEST(ReadingTable, LeavesTheNamedGapsWithoutReading) {
    // A value of 0 means no reading, both for units outside the table, such as 0x4DFF and 0xA000,
    // and for units inside it.
    for (char16_t unit : {char16_t(0x4E06), char16_t(0x9FA6), char16_t(0x9FFF), char16_t(0x4DFF), char16_t(0xA000)})
        EXPECT_EQ(cjkTableValue(unit), 0) << std::hex << int(unit);
    int highest = 0;
    for (int i = 0; i < kCjkTableSize; ++i) highest = std::max<int>(highest, kCjkReadingTable[i]);
    // The largest value 406 maps to index 405, the index of "fo" below.
    EXPECT_EQ(highest, 406);
}

TEST(Syllables, RanksAreAlphabetical) {
    // Rank 0 belongs to the empty syllable alone, and "a" takes rank 1.
    EXPECT_EQ(syllableRank(kEmptySyllable), 0);
    EXPECT_EQ(syllableRank(syllableIndex("a")), 1);
    EXPECT_EQ(syllableRank(syllableIndex("ai")), 2);
    // The pair {"zuo","zuo"} is why the check is less-or-equal rather than less.
    for (auto [lower, higher] : {std::pair{"an", "bai"}, {"ji", "jia"}, {"qiao", "qie"}, {"yao", "ye"}, {"zuo", "zuo"}})
        EXPECT_LE(syllableRank(syllableIndex(lower)), syllableRank(syllableIndex(higher))) << lower;
    // Index 219 matches the table value 220 given for 0x59DA above.
    EXPECT_EQ(syllableIndex("yao"), 219);
    EXPECT_EQ(syllableIndex("fo"), 405);
}

TEST(PolyphoneList, ParsesRecordsAndIgnoresRepeatedCodePoints) {
    PolyphoneList list;
    // The second 957F record is ignored, so the first one's readings 31 and 369 are kept.
    const std::string text = "957F 31 369\n4E50 160 0 354\n957F 5 6\n";
    list.feed(text.data(), text.size(), true);
    ASSERT_EQ(list.entries().size(), 2u);
    EXPECT_EQ(list.entries()[0].codePoint, 0x4E50);                                 // kept in code-point order
    EXPECT_EQ(list.entries()[0].readings, (std::vector<std::uint16_t>{160, 354}));  // 0 adds nothing
    const auto* chang = list.find(0x957F);
    ASSERT_NE(chang, nullptr);
    EXPECT_EQ(chang->readings, (std::vector<std::uint16_t>{31, 369}));

    // The polyphone readings replace the table reading and keep their order; 369 is "zhang", the
    // same syllable as 957F's table value 370.
    CharInfo info = CharInfo::of(0x957F, &list);
    ASSERT_EQ(info.count, 2);
    EXPECT_EQ(syllable(info.readings[0]), "chang");
    EXPECT_EQ(syllable(info.readings[1]), "zhang");
}

TEST(PolyphoneList, TokenContinuesAcrossTheChunkBoundary) {
    // Pad so that "957F" is split two bytes before and two after byte 1024.
    std::string text(PolyphoneList::kChunkSize - 2, ' ');
    text += "957F 31 369\n";
    // The process id in the name keeps parallel test runs from sharing one file.
    auto path = std::filesystem::temp_directory_path() / ("polyphone_" + std::to_string(::getpid()) + ".dat");
    std::ofstream(path, std::ios::binary) << text;
    PolyphoneList list;
    ASSERT_TRUE(list.loadFile(path.string()));
    std::filesystem::remove(path);
    const auto* entry = list.find(0x957F);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->readings, (std::vector<std::uint16_t>{31, 369}));
    // A single entry shows the split halves of 957F were joined and not read as two code points.
    EXPECT_EQ(list.entries().size(), 1u);
}

TEST(PolyphoneList, RejectsIndicesOutsideTheTableAndKeepsAtMostTen) {
    PolyphoneList list;
    const std::string text = "6C88 406 500 1 2 3 4 5 6 7 8 9 10 11 12";
    // 406 and 500 lie beyond the highest index 405 and are rejected; of 1 to 12, only the first
    // ten are kept, starting with 1.
    list.feed(text.data(), text.size(), true);
    const auto* entry = list.find(0x6C88);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->readings.size(), 10u);
    EXPECT_EQ(entry->readings.front(), 1);
}

TEST(PolyphoneList, MissingFileLeavesTheTableReading) {
    PolyphoneList list;
    // loadFile reports failure, and CharInfo then falls back to the one reading from the table.
    EXPECT_FALSE(list.loadFile("/nonexistent/multipy_unicode.dat"));
    CharInfo info = CharInfo::of(0x957F, &list);
    ASSERT_EQ(info.count, 1);
    EXPECT_EQ(syllable(info.readings[0]), "zhang");
}

TEST(PolyphoneList, BundleFileGivesTheSurnameReadings) {
    struct Row {
        char16_t unit;
        const char* main;
        const char* further;
    };
    const Row rows[] = {{0x66FE, "ceng", "zeng"},
                        {0x5355, "dan", "shan"},
                        {0x957F, "zhang", "chang"},
                        {0x884C, "hang", "xing"},
                        {0x4E50, "le", "yue"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.main);
        CharInfo info = CharInfo::of(row.unit, &bundlePolyphones());
        // Each surname character has two to eight readings, with the main one first and the
        // surname reading somewhere among them.
        ASSERT_GE(info.count, 2);
        EXPECT_LE(info.count, 8);
        EXPECT_EQ(syllable(info.readings[0]), row.main);
        bool found = false;
        for (int r = 0; r < info.count; ++r) found |= syllable(info.readings[r]) == row.further;
        EXPECT_TRUE(found);
    }
}

TEST(CharInfo, FoldsFullwidthFormsAndClassifies) {
    struct Row {
        char16_t unit;
        char16_t folded;
        bool letter, digit, readings;
    };
    // Fullwidth letters fold to lowercase ASCII, while ASCII letters keep their case; fullwidth
    // digits and punctuation stay unfolded and count as neither letters nor digits.
    const Row rows[] = {
        {0xFF2A, u'j', true, false, false},     // fullwidth J
        {0xFF11, 0xFF11, false, false, false},  // fullwidth 1 stays, other
        {0xFF01, 0xFF01, false, false, false}, {u'Q', u'Q', true, false, false},      {u'7', u'7', false, true, false},
        {0x5F20, 0x5F20, false, false, true},  {0x4E06, 0x4E06, false, false, false},
    };
    for (const auto& row : rows) {
        // With no polyphone list, readings come from the table alone.
        CharInfo info = CharInfo::of(row.unit, nullptr);
        EXPECT_EQ(info.folded, row.folded) << std::hex << int(row.unit);
        EXPECT_EQ(info.isLetter(), row.letter) << std::hex << int(row.unit);
        EXPECT_EQ(info.isDigit(), row.digit) << std::hex << int(row.unit);
        EXPECT_EQ(info.hasReadings(), row.readings) << std::hex << int(row.unit);
    }
}

TEST(PinyinInitial, GivesTheFirstMandarinReadingsFirstLetterOrTheLowByte) {
    // 行 and 丆 as the dictionary reads them first, whatever the search uses.
    const std::pair<char16_t, char> rows[] = {
        {0x5F20, 'z'}, {0x674E, 'l'}, {0x66FE, 'c'}, {0x884C, 'x'},        {0x5415, 'l'},        {0x4E06, 'h'},
        {0x5159, '#'}, {u'A', 'A'},   {u'7', '7'},   {0x9FA6, char(0xA6)}, {0xFF21, char(0x21)},
    };
    for (auto [unit, initial] : rows) EXPECT_EQ(hanziPinyinInitial(unit), initial) << std::hex << int(unit);
}
