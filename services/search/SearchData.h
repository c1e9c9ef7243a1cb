#pragma once
#include "services/search/CharTable.h"
#include "services/search/PairSet.h"

#include <cstdint>
#include <memory_resource>
#include <string>
#include <vector>

namespace search {

// One contact of the engine (or the record built from a query): the name
// with its blanks removed. Its texts live in the given memory resource, so a
// store can keep each contact in one place; the classification of the name's
// units comes from the shared CharTable.
struct alignas(64) SearchData {
    SearchData() = default;
    SearchData(std::int32_t id, std::u16string_view text, std::u16string_view phonesText, const CharTable* table,
               std::pmr::memory_resource* memory = std::pmr::get_default_resource());
    // A copy whose texts live in `memory`.
    SearchData(const SearchData& other, std::pmr::memory_resource* memory);
    SearchData(SearchData&&) = default;
    SearchData& operator=(SearchData&&) = default;

    // Names up to this many units (blanks removed) sit in the first line.
    static constexpr std::uint32_t kInlineUnits = 8;

    // Everything a scan reads comes first, so that one cache line holds it
    // (records are aligned to a line).
    std::int32_t id = 0;
    std::uint32_t nameLength = 0;
    // Which letters, digits and other units the name can match (see
    // ContactStore), so a contact lacking one of the query's needs no match.
    std::uint64_t letterMask = 0;
    // Place in the store's name order (sort key, then id); see ContactStore.
    mutable std::uint64_t nameOrdinal = 0;
    // The name's pairs of adjacent match units (see NamePairs) under the
    // letter map of the given version (0: not worked out yet).
    mutable PairSet namePairs;
    mutable std::uint32_t namePairsMap = 0;
    // Index in the store's id order (see ContactStore::ensurePlaces).
    mutable std::uint32_t place = 0;
    char16_t inlineUnits[kInlineUnits] = {};

    std::uint32_t phonesLength = 0;  // 0: no phones
    std::uint32_t keyLength = 0;
    // Bit b set when the contact sits in bucket b.
    std::uint64_t bucketMask = 0;
    std::pmr::u16string longUnits;  // the name when it is longer than kInlineUnits
    // The sort key's first eight units, zero-padded, packed for quick comparison.
    std::uint64_t keyHead[2] = {0, 0};
    // Which units occur in the phones text (see unitMask), so the phone
    // stage can pass over numbers that lack a unit of the query.
    std::uint64_t phoneUnits = 0;
    const CharTable* table = nullptr;
    std::pmr::u16string phones;  // every number followed by "/"

    // The name with every blank (U+0020) removed.
    std::u16string_view name() const {
        return {nameLength <= kInlineUnits ? inlineUnits : longUnits.data(), nameLength};
    }
    int length() const { return static_cast<int>(nameLength); }
    const CharInfo& charAt(int i) const { return table->of(name()[static_cast<size_t>(i)]); }
    // Unit i of the sort key (see compareRankingKeys), i below keyLength.
    std::uint16_t keyUnit(std::uint32_t i) const;
    static constexpr std::uint32_t kKeyCharacters = 127;

    // The matcher's limits: readings tried per character, last start reported.
    static constexpr int kReadingsPerMatch = 8;
    static constexpr int kLastReportedStart = 254;

private:
    void computeKeyHead();
};

// Orders two contacts by their sort keys (unit by unit, a prefix first):
// negative, zero or positive.
int compareRankingKeys(const SearchData& a, const SearchData& b);

// One bit per digit, letter a-z, "/", blank; every other unit shares bit 63.
inline std::uint64_t unitMask(char16_t u) {
    if (u >= u'0' && u <= u'9') return std::uint64_t{1} << (u - u'0');
    if (u >= u'a' && u <= u'z') return std::uint64_t{1} << (10 + (u - u'a'));
    if (u == u'/') return std::uint64_t{1} << 36;
    if (u == u' ') return std::uint64_t{1} << 37;
    return std::uint64_t{1} << 63;
}
inline std::uint64_t unitsOf(std::u16string_view text) {
    std::uint64_t mask = 0;
    for (char16_t u : text) mask |= unitMask(u);
    return mask;
}

SearchData makeSearchData(std::int32_t id, std::u16string_view text, const CharTable* table);

}  // namespace search
