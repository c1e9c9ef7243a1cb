#include "services/search/SearchData.h"

#include "services/search/Syllables.h"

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
    return data;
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
