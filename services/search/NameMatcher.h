#pragma once
#include "services/search/SearchData.h"
#include "services/search/Syllables.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace search {

inline int readingChoices(const CharInfo& c) {
    return c.hasReadings() ? std::min<int>(c.count, SearchData::kReadingsPerMatch) : 1;
}

// Compares a name unit with a query unit: both sides fold A-Z to a-z and,
// when a letter map is set, a letter stands for its map entry.
class LetterMap {
public:
    LetterMap() { rebuildSyllables(); }
    void set(std::u16string_view map) {
        map_.assign(map.begin(), map.end());
        rebuildSyllables();
    }
    void clear() {
        map_.clear();
        rebuildSyllables();
    }
    bool isSet() const { return !map_.empty(); }
    const std::u16string& text() const { return map_; }
    char16_t apply(char16_t c) const {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
        if (!map_.empty() && c >= u'a' && c <= u'z' && static_cast<size_t>(c - u'a') < map_.size())
            c = map_[static_cast<size_t>(c - u'a')];
        return c;
    }
    bool equal(char16_t a, char16_t b) const { return apply(a) == apply(b); }
    // Letter `offset` of syllable `index` as the map sees it, 0 past its end.
    char16_t syllableLetter(int index, int offset) const { return syllables_[index][offset]; }

private:
    void rebuildSyllables();

    std::u16string map_;
    std::array<std::array<char16_t, 8>, kSyllableCount> syllables_{};
};

// Node values pack a place in the name: character * 64 + reading * 8 + letter.
inline constexpr int kReadingsPerNode = SearchData::kReadingsPerMatch;
inline int nodeCharacter(std::int32_t value) {
    return value / 64;
}
inline int nodeReading(std::int32_t value) {
    return (value / 8) % 8;
}
inline int nodeOffset(std::int32_t value) {
    return value % 8;
}

// A query matches a name when its letters follow each other inside a
// syllable or start the next characters' syllables; found depth-first.
class NameMatcher {
public:
    static constexpr std::int32_t kNoMatch = -1;
    static constexpr int kLastStart = SearchData::kLastReportedStart;  // a later start is not reported
    static constexpr int kMaxReportedEnd = 255;

    // Score bits: 0 whole name, 8 complete, 16-23 end index, 24-31 start index.
    // With a trace, it receives the chain's values from the last query
    // character's node back to the first's (cleared first).
    std::int32_t match(const SearchData& name, const SearchData& query, const LetterMap& map,
                       std::vector<std::int32_t>* trace);

    // The score of a chain of node values, given from the last query unit's
    // node back to the first's; kNoMatch when it starts too late.
    static std::int32_t scoreOfChain(std::u16string_view name, const CharTable& table, const std::int32_t* fromEnd,
                                     int count);
    // Whether unit `offset` of reading `reading` of `c` matches query unit
    // `q` (`mapped`: the same through the map).
    static bool positionTest(const CharInfo& c, int reading, int offset, char16_t q, char16_t mapped,
                             const LetterMap& map) {
        if (q >= 0x100) return map.apply(c.folded) == mapped;
        if (!c.hasReadings()) return reading == 0 && offset == 0 && map.apply(c.folded) == mapped;
        if (reading >= c.count || offset >= 8) return false;
        const char16_t letter = map.syllableLetter(c.readings[reading], offset);
        return letter != 0 && letter == mapped;
    }

    static bool isWholeName(std::int32_t score) { return score & 1; }
    static bool isComplete(std::int32_t score) { return (score >> 8) & 1; }
    static int endIndex(std::int32_t score) { return (score >> 16) & 0xFF; }
    static int startIndex(std::int32_t score) { return (score >> 24) & 0xFF; }

private:
    struct Node {
        std::int32_t value;
        std::int32_t depth;
        std::int32_t parent;   // index into the pool, -1 for a seed
        std::int32_t pending;  // children not yet known to fail
    };
    // Pool size from which failed places are remembered.
    static constexpr size_t kPruneFrom = 4096;
    std::int32_t score(const SearchData& name, const CharTable& table, int end, std::vector<std::int32_t>* trace);

    std::vector<Node> pool_;  // reused from match to match
    std::vector<int> stack_;
    std::vector<char16_t> mappedQuery_;
    std::vector<std::int32_t> chain_;
    std::unordered_set<std::uint64_t> dead_;  // value << 32 | depth of failed nodes
};

}  // namespace search
