/*
 * Builds the pair sets used to rule out names cheaply. ofName adds every adjacent pair that a
 * match in the name could produce, and ofQuery adds the pairs the query holds; a name whose set
 * does not containsAll of the query's pairs cannot match. Both sides go through the same
 * LetterMap, so their units compare alike.
 */
#include "services/search/NamePairs.h"

#include <algorithm>

namespace search {
namespace {

// The units a character can start a match step with.
template <typename Visit>
void startsOf(const CharInfo& c, const LetterMap& map, Visit visit) {
    // A character without readings starts a step only with its own folded, mapped unit.
    if (!c.hasReadings()) {
        visit(map.apply(c.folded));
        return;
    }
    for (int r = 0, n = readingChoices(c); r < n; ++r)
        if (char16_t letter = map.syllableLetter(c.readings[r], 0)) visit(letter);
}

}  // namespace

NamePairs NamePairs::ofName(const SearchData& name, const LetterMap& map) {
    NamePairs pairs;
    const int length = name.length();
    for (int c = 0; c < length; ++c) {
        const CharInfo& info = name.charAt(c);
        // The next step lands on the next character, or, for a letter or
        // digit typed, on the next one that is not a sign.
        int skipped = c + 1;
        // Mirrors the sign skipping in NameMatcher::match, so pairs that jump over signs are
        // present too.
        while (skipped < length && !name.charAt(skipped).hasReadings() && !name.charAt(skipped).isAsciiLetterOrDigit())
            ++skipped;
        auto toNext = [&](char16_t unit) {
            if (c + 1 < length) startsOf(name.charAt(c + 1), map, [&](char16_t next) { pairs.add(unit, next); });
            // The skipped target is added only when it differs from the next character.
            if (skipped != c + 1 && skipped < length)
                startsOf(name.charAt(skipped), map, [&](char16_t next) { pairs.add(unit, next); });
        };
        if (!info.hasReadings()) {
            toNext(map.apply(info.folded));
            continue;
        }
        for (int r = 0, n = readingChoices(info); r < n; ++r) {
            for (int k = 0; k < 8; ++k) {
                const char16_t letter = map.syllableLetter(info.readings[r], k);
                if (letter == 0) break;
                if (k + 1 < 8)
                    if (char16_t next = map.syllableLetter(info.readings[r], k + 1)) pairs.add(letter, next);
                toNext(letter);
            }
        }
    }
    return pairs;
}

NamePairs NamePairs::ofQuery(std::u16string_view units, const LetterMap& map) {
    NamePairs pairs;
    for (size_t i = 1; i < units.size(); ++i)
        if (units[i - 1] < 0x100 && units[i] < 0x100) pairs.add(map.apply(units[i - 1]), map.apply(units[i]));
    return pairs;
}

}  // namespace search
