#include "services/search/PinyinInitial.h"
#include "shell/contacts/ContactSectionKey.h"

#include <gtest/gtest.h>

namespace {

TEST(ContactSectionKey, NamesGoToTheSectionOfTheirFirstCharacter) {
    const std::pair<QString, const char*> rows[] = {
        {QStringLiteral("张三"), "Z"},
        {QStringLiteral("李四"), "L"},
        {QStringLiteral("陈晨"), "C"},
        {QStringLiteral("王五"), "W"},
        // Surnames read otherwise as family names than by their first reading.
        {QStringLiteral("曾国藩"), "Z"},
        {QStringLiteral("单田芳"), "S"},
        {QStringLiteral("乐嘉"), "Y"},
        {QStringLiteral("解缙"), "X"},
        {QStringLiteral("仇英"), "Q"},
        {QStringLiteral("查良镛"), "Z"},
        {QStringLiteral("朴树"), "P"},
        {QStringLiteral("能静"), "N"},
        // The same characters later in a name change nothing.
        {QStringLiteral("王曾"), "W"},
        {QStringLiteral("anna"), "A"},
        {QStringLiteral("Anna"), "A"},
        {QStringLiteral("zoe"), "Z"},
        {QStringLiteral("7-Eleven"), "#"},
        {QStringLiteral(" Anna"), "#"},
        {QStringLiteral("(office)"), "#"},
        {QStringLiteral("@home"), "#"},
        {QStringLiteral("[x]"), "#"},
        {QStringLiteral("龥"), "Y"},                          // U+9FA5, the table's last entry
        {QString(QChar(0x9FA6)) + QStringLiteral("x"), "#"},  // just after the table
        {QString(), "#"},
        {QStringLiteral(""), "#"},
        // Outside ASCII and the table nothing passes for a letter by its low byte.
        {QStringLiteral("Łukasz"), "#"},  // U+0141
        {QStringLiteral("あい"), "#"},    // U+3042
        {QStringLiteral("Émile"), "#"},
        {QStringLiteral("Ａnna"), "#"},  // fullwidth
    };
    for (const auto& [name, key] : rows) EXPECT_EQ(ContactSectionKey::forName(name), key) << name.toStdString();
}

TEST(ContactSectionKey, SectionOrderAndPrefixTest) {
    EXPECT_EQ(ContactSectionKey::sectionOrder(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ#");
    EXPECT_EQ(ContactSectionKey::sectionIndex("A"), 0);
    EXPECT_EQ(ContactSectionKey::sectionIndex("Z"), 25);
    EXPECT_EQ(ContactSectionKey::sectionIndex("#"), 26);
    EXPECT_EQ(ContactSectionKey::sectionIndex("a"), -1);
    EXPECT_EQ(ContactSectionKey::sectionIndex("AB"), -1);

    EXPECT_TRUE(ContactSectionKey::searchResult("Anna Lee", "anna"));
    EXPECT_TRUE(ContactSectionKey::searchResult("曾国藩", "曾"));
    EXPECT_FALSE(ContactSectionKey::searchResult("An", "Anna"));
    EXPECT_FALSE(ContactSectionKey::searchResult("王曾", "曾"));
}

// The initials table: the rows every grouping depends on, and letters that
// begin no Mandarin reading.
TEST(HanziInitialTable, TellingRowsAndLettersThatNeverOccur) {
    const std::pair<QChar, char> rows[] = {
        {u'一', 'y'}, {u'丁', 'd'}, {u'七', 'q'}, {u'万', 'w'},         {u'上', 's'}, {u'不', 'b'},
        {u'中', 'z'}, {u'长', 'z'}, {u'重', 'z'}, {u'行', 'x'},         {u'张', 'z'}, {u'曾', 'c'},
        {u'查', 'c'}, {u'仇', 'c'}, {u'解', 'j'}, {u'朴', 'p'},         {u'能', 'n'}, {u'乐', 'l'},
        {u'单', 'd'}, {u'陈', 'c'}, {u'王', 'w'}, {QChar(0x9FA5), 'y'},
    };
    for (auto [c, initial] : rows)
        EXPECT_EQ(search::hanziPinyinInitial(c.unicode()), initial) << QString(c).toStdString();

    int counts[128] = {};
    int none = 0;
    for (char16_t unit = 0x4E00; unit <= 0x9FA5; ++unit) {
        const char initial = search::hanziPinyinInitial(unit);
        if (initial == '#')
            ++none;
        else if (initial >= 'a' && initial <= 'z')
            ++counts[static_cast<int>(initial)];
        else
            ADD_FAILURE() << "U+" << std::hex << int(unit) << " gives " << int(initial);
    }
    EXPECT_EQ(counts[int('i')], 0);
    EXPECT_EQ(counts[int('u')], 0);
    EXPECT_EQ(counts[int('v')], 0);
    // Only a handful of unit characters (decagram, gallon, ...) have no Mandarin reading.
    EXPECT_LE(none, 16);
    int letters = 0;
    for (int c = 'a'; c <= 'z'; ++c) letters += counts[c];
    EXPECT_EQ(letters + none, 20902);
    // Outside the table: the unit's low byte.
    EXPECT_EQ(search::hanziPinyinInitial(u'A'), 'A');
    EXPECT_EQ(search::hanziPinyinInitial(0x9FA6), char(0xA6));
}

}  // namespace
