#pragma once
#include "services/search/SearchData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace search {

// Compares a name unit with a query unit: both sides fold A-Z to a-z and,
// when a letter map is set, a letter stands for its map entry.
class LetterMap {
public:
    void set(std::u16string_view map) { map_.assign(map.begin(), map.end()); }
    void clear() { map_.clear(); }
    bool isSet() const { return !map_.empty(); }
    const std::u16string& text() const { return map_; }
    char16_t apply(char16_t c) const {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
        if (!map_.empty() && c >= u'a' && c <= u'z' && static_cast<size_t>(c - u'a') < map_.size())
            c = map_[static_cast<size_t>(c - u'a')];
        return c;
    }
    bool equal(char16_t a, char16_t b) const { return apply(a) == apply(b); }

private:
    std::u16string map_;
};

// Node values pack a place in the name: character * 64 + reading * 8 + letter.
inline constexpr int kReadingsPerNode = 8;
inline int nodeCharacter(std::int32_t value) { return value / 64; }
inline int nodeReading(std::int32_t value) { return (value / 8) % 8; }
inline int nodeOffset(std::int32_t value) { return value % 8; }

// A query matches a name when its letters follow each other inside a
// syllable or start the next characters' syllables; found depth-first.
class NameMatcher {
public:
    static constexpr std::int32_t kNoMatch = -1;
    static constexpr int kLastStart = 254;  // a start at 255 or later is not reported
    static constexpr int kMaxReportedEnd = 255;

    // Score bits: 0 whole name, 8 complete, 16-23 end index, 24-31 start index.
    // With a trace, it receives the chain's values from the last query
    // character's node back to the first's (cleared first).
    std::int32_t match(const SearchData& name, const SearchData& query, const LetterMap& map,
                       std::vector<std::int32_t>* trace);

    static bool isWholeName(std::int32_t score) { return score & 1; }
    static bool isComplete(std::int32_t score) { return (score >> 8) & 1; }
    static int endIndex(std::int32_t score) { return (score >> 16) & 0xFF; }
    static int startIndex(std::int32_t score) { return (score >> 24) & 0xFF; }

private:
    struct Node {
        std::int32_t value;
        std::int32_t depth;
        std::int32_t parent;  // index into the pool, -1 for a seed
    };
    static bool positionTest(const CharInfo& c, int reading, int offset, char16_t q, const LetterMap& map);
    std::int32_t score(const SearchData& name, int end, std::vector<std::int32_t>* trace) const;

    std::vector<Node> pool_;   // reused from match to match
    std::vector<int> stack_;
};

}  // namespace search
