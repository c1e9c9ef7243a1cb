#pragma once
#include "services/search/NameMatcher.h"
#include "services/search/SearchData.h"

#include <cstdint>
#include <string_view>

namespace search {

// The pairs of units that can stand next to each other in a match, as the
// letter map sees them: a letter of a syllable and the next letter of it, or
// any letter of a character and the first unit of the character after it.
// A query can only match a name that has every pair of its adjacent units.
// Pairs of two digits have a bit each (the keypad's case: exact); others
// share the 128 bits by a hash.
struct NamePairs {
    std::uint64_t bits[2] = {0, 0};

    static NamePairs ofName(const SearchData& name, const LetterMap& map);
    // Only the pairs of units below U+0100 (the others compare with the name
    // characters themselves).
    static NamePairs ofQuery(std::u16string_view units, const LetterMap& map);

    bool empty() const { return (bits[0] | bits[1]) == 0; }
    bool containsAll(const NamePairs& wanted) const {
        return (bits[0] & wanted.bits[0]) == wanted.bits[0] && (bits[1] & wanted.bits[1]) == wanted.bits[1];
    }
    void add(char16_t first, char16_t second);
};

}  // namespace search
