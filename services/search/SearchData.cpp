#include "services/search/SearchData.h"

#include "services/search/Syllables.h"

#include <algorithm>

namespace search {

SearchData::SearchData(std::int32_t id_, std::u16string_view text, std::u16string_view phonesText,
                       const CharTable* table_, std::pmr::memory_resource* memory)
    : id(id_), longUnits(memory), table(table_), phones(memory) {
    for (char16_t unit : text) nameLength += unit != u' ';
    char16_t* out = inlineUnits;
    if (nameLength > kInlineUnits) {
        longUnits.resize(nameLength);
        out = longUnits.data();
    }
    for (char16_t unit : text)
        if (unit != u' ') *out++ = unit;
    if (!phonesText.empty()) {
        phones.assign(phonesText.begin(), phonesText.end());
        phonesLength = static_cast<std::uint32_t>(phones.size());
        phoneUnits = unitsOf(phones);
    }
    computeKeyHead();
}

void SearchData::computeKeyHead() {
    keyLength = nameLength == 0 ? 2 : 2 * std::min<std::uint32_t>(nameLength, kKeyCharacters);
    keyHead[0] = keyHead[1] = 0;
    for (std::uint32_t i = 0; i < 8; ++i) {
        const std::uint64_t unit = i < keyLength ? keyUnit(i) : 0;
        keyHead[i / 4] |= unit << (48 - 16 * (i % 4));
    }
}

SearchData::SearchData(const SearchData& other, std::pmr::memory_resource* memory)
    : id(other.id),
      nameLength(other.nameLength),
      letterMask(other.letterMask),
      nameOrdinal(other.nameOrdinal),
      phonesLength(other.phonesLength),
      keyLength(other.keyLength),
      bucketMask(other.bucketMask),
      longUnits(other.longUnits, memory),
      phoneUnits(other.phoneUnits),
      table(other.table),
      phones(other.phones, memory) {
    std::copy(std::begin(other.inlineUnits), std::end(other.inlineUnits), inlineUnits);
    keyHead[0] = other.keyHead[0];
    keyHead[1] = other.keyHead[1];
}

SearchData makeSearchData(std::int32_t id, std::u16string_view text, const CharTable* table) {
    return SearchData(id, text, {}, table);
}

int compareRankingKeys(const SearchData& a, const SearchData& b) {
    if (a.keyHead[0] != b.keyHead[0]) return a.keyHead[0] < b.keyHead[0] ? -1 : 1;
    if (a.keyHead[1] != b.keyHead[1]) return a.keyHead[1] < b.keyHead[1] ? -1 : 1;
    if (a.keyLength <= 8 || b.keyLength <= 8) return a.keyLength < b.keyLength ? -1 : a.keyLength > b.keyLength;
    // Long keys that share their head: the rest unit by unit, a prefix first.
    const std::uint32_t common = std::min(a.keyLength, b.keyLength);
    for (std::uint32_t i = 8; i < common; ++i) {
        const std::uint16_t ua = a.keyUnit(i);
        const std::uint16_t ub = b.keyUnit(i);
        if (ua != ub) return ua < ub ? -1 : 1;
    }
    return a.keyLength < b.keyLength ? -1 : a.keyLength > b.keyLength;
}

// Two units per name character (the first 127): a character with readings
// gives the alphabetical rank of its first reading and itself, any other
// 0xFFFF and itself folded with the high byte set. So Chinese names sort by
// the pinyin of their characters, ahead of characters without reading at the
// same place. An empty name has the key 0xFFFF 0xFFFF.
std::uint16_t SearchData::keyUnit(std::uint32_t i) const {
    if (nameLength == 0) return 0xFFFF;
    const int j = static_cast<int>(i / 2);
    const CharInfo& c = charAt(j);
    if (c.hasReadings())
        return i % 2 == 0 ? static_cast<std::uint16_t>(syllableRank(c.readings[0])) : name()[static_cast<size_t>(j)];
    return i % 2 == 0 ? std::uint16_t{0xFFFF} : static_cast<std::uint16_t>(c.folded | 0xFF00);
}

}  // namespace search
