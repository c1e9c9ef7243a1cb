#include "services/search/SearchData.h"

#include "services/search/Syllables.h"

#include <algorithm>

namespace search {
namespace {
constexpr int kKeyCharacters = 127;
}

SearchData makeSearchData(std::int32_t id, std::u16string_view text, const PolyphoneList* polyphones) {
    SearchData data;
    data.id = id;
    for (char16_t unit : text)
        if (unit != u' ') data.name.push_back(unit);
    data.chars.reserve(data.name.size());
    for (char16_t unit : data.name) data.chars.push_back(CharInfo::of(unit, polyphones));
    const auto& key = data.rankingKey();
    data.keyLength = static_cast<std::uint32_t>(key.size());
    for (size_t i = 0; i < 8; ++i) {
        const std::uint64_t unit = i < key.size() ? key[i] : 0;
        data.keyHead[i / 4] |= unit << (48 - 16 * (i % 4));
    }
    // Short keys are told apart by their head alone; a long one is built
    // again only when two heads tie.
    data.sortKey = {};
    data.sortKeyBuilt = false;
    return data;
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
    if (chars.empty()) {
        sortKey = {0xFFFF, 0xFFFF};
    } else {
        size_t n = std::min<size_t>(chars.size(), kKeyCharacters);
        sortKey.reserve(n * 2);
        for (size_t i = 0; i < n; ++i) {
            const CharInfo& c = chars[i];
            if (c.hasReadings()) {
                sortKey.push_back(static_cast<std::uint16_t>(syllableRank(c.readings[0])));
                sortKey.push_back(name[i]);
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
