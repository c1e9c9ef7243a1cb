#pragma once
#include "services/search/CharInfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace search {

// One contact of the engine (or the record built from a query): the name
// with its blanks removed, each unit already classified.
struct SearchData {
    std::int32_t id = 0;
    bool hasPhones = false;
    std::u16string phones;        // every number followed by "/"
    std::u16string name;          // blanks (U+0020) removed
    std::vector<CharInfo> chars;  // one per unit of name

    // Built the first time two matches tie on everything else; kept, since a
    // contact's name never changes while it is stored.
    mutable std::vector<std::uint16_t> sortKey;
    mutable bool sortKeyBuilt = false;
    // The key's first eight units, zero-padded, packed for quick comparison.
    std::uint64_t keyHead[2] = {0, 0};
    std::uint32_t keyLength = 0;
    // Bit b set when the contact sits in bucket b.
    std::uint64_t bucketMask = 0;
    // Number of the last search that matched this contact by name.
    mutable std::uint64_t nameMatchedInSearch = 0;

    int length() const { return static_cast<int>(name.size()); }
    const std::vector<std::uint16_t>& rankingKey() const;
};

// Orders two contacts by their sort keys (unit by unit, a prefix first):
// negative, zero or positive.
int compareRankingKeys(const SearchData& a, const SearchData& b);

class PolyphoneList;
SearchData makeSearchData(std::int32_t id, std::u16string_view text, const PolyphoneList* polyphones);

}  // namespace search
