#pragma once
#include "services/search/NameMatcher.h"
#include "services/search/PairSet.h"
#include "services/search/SearchData.h"

#include <string_view>

namespace search {

// The pairs of units that can stand next to each other in a match, as the
// letter map sees them: a letter of a syllable and the next letter of it, or
// any letter of a character and the first unit of the character after it.
// A query can only match a name that has every pair of its adjacent units.
// Pairs of two digits are exact (the keypad's case; see PairSet).
struct NamePairs : PairSet {
    static NamePairs ofName(const SearchData& name, const LetterMap& map);
    // Only the pairs of units below U+0100 (the others compare with the name
    // characters themselves).
    static NamePairs ofQuery(std::u16string_view units, const LetterMap& map);
};

}  // namespace search
