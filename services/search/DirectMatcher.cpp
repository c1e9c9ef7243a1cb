/*
 * Matches a query against a name's units by depth-first search over positions. setQuery caches per
 * query unit its typed and mapped forms and how it steps. match tries each seed for the first
 * query unit, explore extends the chain one query unit per level, and finish scores the found
 * chain with NameMatcher. A node value packs character, reading and offset as c*64 + r*8 + k; c=2,
 * r=1, k=3 gives 139.
 */
#include "services/search/DirectMatcher.h"

#include <algorithm>

namespace search {

void DirectMatcher::setQuery(const SearchData& query, const LetterMap& map) {
    table_ = query.table;
    map_ = &map;
    queryLength_ = query.length();
    const std::u16string_view typed = query.name();
    const CharTable& table = *table_;
    // Only the first 32 units are cached; match answers kGaveUp for longer queries.
    for (int i = 0, m = std::min(queryLength_, kMaxQuery); i < m; ++i) {
        const char16_t q = typed[static_cast<size_t>(i)];
        typed_[static_cast<size_t>(i)] = q;
        mapped_[static_cast<size_t>(i)] = map.apply(q);
        hasReadings_[static_cast<size_t>(i)] = table.of(q).hasReadings();
        // Only ASCII letters and digits step over signs.
        skipsSigns_[static_cast<size_t>(i)] =
            q < 0x80 && ((q >= u'a' && q <= u'z') || (q >= u'A' && q <= u'Z') || (q >= u'0' && q <= u'9'));
    }
}

std::int32_t DirectMatcher::match(std::u16string_view units) {
    const int m = queryLength_;
    const int length = static_cast<int>(units.size());
    // An empty query or name never matches.
    if (m < 1 || length < 1) return NameMatcher::kNoMatch;
    if (m > kMaxQuery) return kGaveUp;
    const CharTable& table = *table_;
    const LetterMap& map = *map_;
    units_ = units.data();
    length_ = length;
    steps_ = kStepBudget;

    // Seeds are tried character by character from the front; within one
    // character the last reading first (a one-unit query takes the first).
    const char16_t first = typed_[0];
    const char16_t firstMapped = mapped_[0];
    for (int c = 0; c < length; ++c) {
        const CharInfo& info = table.of(units[static_cast<size_t>(c)]);
        const int n = readingChoices(info);
        if (m == 1) {
            for (int r = 0; r < n; ++r) {
                if (!NameMatcher::positionTest(info, r, 0, first, firstMapped, map)) continue;
                // A one-unit query scores its first passing seed at once, with offset 0.
                const std::int32_t only = c * 64 + r * 8;
                return NameMatcher::scoreOfChain(units, table, &only, 1);
            }
            continue;
        }
        for (int r = n - 1; r >= 0; --r) {
            if (!NameMatcher::positionTest(info, r, 0, first, firstMapped, map)) continue;
            // A positive result means finish set score_; -1 means the step budget ran out; 0 moves
            // on to the next seed.
            if (const int found = explore(1, c, r, 0)) return found > 0 ? score_ : kGaveUp;
        }
    }
    return NameMatcher::kNoMatch;
}

int DirectMatcher::finish(int depth, std::int32_t lastValue) {
    chain_[static_cast<size_t>(depth - 1)] = lastValue;
    std::array<std::int32_t, kMaxQuery> fromEnd;
    // chain_ is in query order; scoreOfChain is given it reversed, so chain [a, b, c] is passed as
    // [c, b, a].
    for (int i = 0; i < depth; ++i) fromEnd[static_cast<size_t>(i)] = chain_[static_cast<size_t>(depth - 1 - i)];
    score_ = NameMatcher::scoreOfChain({units_, static_cast<size_t>(length_)}, *table_, fromEnd.data(), depth);
    return 1;
}

int DirectMatcher::explore(int depth, int c, int r, int k) {
    // Recorded before the budget check so chain_ always holds the current path.
    chain_[static_cast<size_t>(depth - 1)] = c * 64 + r * 8 + k;
    // Each call costs one step; after 2048 calls -1 is passed up through every level.
    if (--steps_ < 0) return -1;
    const size_t d = static_cast<size_t>(depth);
    const char16_t q = typed_[d];
    const char16_t mapped = mapped_[d];
    auto charAt = [this](int i) -> const CharInfo& { return table_->of(units_[i]); };

    // Next characters first, last reading first; then on inside the syllable.
    const bool inSyllable =
        !hasReadings_[d] && k + 1 < 8 && NameMatcher::positionTest(charAt(c), r, k + 1, q, mapped, *map_);
    int c2 = c + 1;
    if (hasReadings_[d] || skipsSigns_[d])
        while (c2 < length_ && !charAt(c2).hasReadings() && !charAt(c2).isAsciiLetterOrDigit()) ++c2;
    // The query's last unit: its first place found is the match.
    const bool last = depth + 1 == queryLength_;
    if (c2 < length_) {
        const CharInfo& next = charAt(c2);
        for (int r2 = readingChoices(next) - 1; r2 >= 0; --r2) {
            if (!NameMatcher::positionTest(next, r2, 0, q, mapped, *map_)) continue;
            if (last) return finish(depth + 1, c2 * 64 + r2 * 8);
            if (const int found = explore(depth + 1, c2, r2, 0)) return found;
        }
    }
    // Staying inside the syllable is tried only after every choice at the next character has
    // failed.
    if (inSyllable) return last ? finish(depth + 1, c * 64 + r * 8 + k + 1) : explore(depth + 1, c, r, k + 1);
    return 0;
}

}  // namespace search
