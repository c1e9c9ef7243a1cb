#include "services/search/SearchData.h"

#include "services/search/Syllables.h"

#include <algorithm>

namespace search {
namespace {
constexpr int kKeyCharacters = 127;
}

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
        hasPhones = true;
        phones.assign(phonesText.begin(), phonesText.end());
        phonesLength = static_cast<std::uint32_t>(phones.size());
        phoneUnits = unitsOf(phones);
    }
    computeKeyHead();
}

void SearchData::computeKeyHead() {
    const auto& key = rankingKey();
    keyLength = static_cast<std::uint32_t>(key.size());
    keyHead[0] = keyHead[1] = 0;
    for (size_t i = 0; i < 8; ++i) {
        const std::uint64_t unit = i < key.size() ? key[i] : 0;
        keyHead[i / 4] |= unit << (48 - 16 * (i % 4));
    }
    // Short keys are told apart by their head alone; a long one is built
    // again only when two heads tie.
    sortKey = {};
    sortKeyBuilt = false;
}

SearchData::SearchData(const SearchData& other, std::pmr::memory_resource* memory)
    : id(other.id),
      phonesLength(other.phonesLength),
      nameLength(other.nameLength),
      hasPhones(other.hasPhones),
      bucketMask(other.bucketMask),
      letterMask(other.letterMask),
      nameOrdinal(other.nameOrdinal),
      keyLength(other.keyLength),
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
    const auto& ka = a.rankingKey();
    const auto& kb = b.rankingKey();
    if (std::lexicographical_compare(ka.begin(), ka.end(), kb.begin(), kb.end())) return -1;
    return ka == kb ? 0 : 1;
}

// Chinese names sort by the pinyin of their characters, ahead of characters
// without reading at the same place.
const std::vector<std::uint16_t>& SearchData::rankingKey() const {
    if (sortKeyBuilt) return sortKey;
    sortKey.clear();
    const std::u16string_view units = name();
    if (units.empty()) {
        sortKey = {0xFFFF, 0xFFFF};
    } else {
        size_t n = std::min<size_t>(units.size(), kKeyCharacters);
        sortKey.reserve(n * 2);
        for (size_t i = 0; i < n; ++i) {
            const CharInfo& c = charAt(static_cast<int>(i));
            if (c.hasReadings()) {
                sortKey.push_back(static_cast<std::uint16_t>(syllableRank(c.readings[0])));
                sortKey.push_back(units[i]);
            } else {
                sortKey.push_back(0xFFFF);
                sortKey.push_back(static_cast<std::uint16_t>(c.folded | 0xFF00));
            }
        }
    }
    sortKeyBuilt = true;
    return sortKey;
}

}  // namespace search
