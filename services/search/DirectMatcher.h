#pragma once
#include "services/search/NameMatcher.h"

#include <array>
#include <cstdint>

namespace search {

// Finds the same first match as NameMatcher, in the same depth-first order,
// by plain recursion: no node pool and no bookkeeping of failed places, which
// makes the usual short name several times cheaper to try. Where a name and
// query make the search fan out (long names of many polyphones), it gives up
// after a fixed number of steps and the caller asks NameMatcher, whose
// memory of failed places keeps such searches bounded.
class DirectMatcher {
public:
    static constexpr std::int32_t kGaveUp = -2;
    static constexpr int kMaxQuery = 32;
    static constexpr int kStepBudget = 2048;

    // Takes the query for the following matches; both must outlive them.
    void setQuery(const SearchData& query, const LetterMap& map);
    // The match score as NameMatcher gives it, kNoMatch, or kGaveUp.
    // `name`: the units of a name, blanks removed.
    std::int32_t match(std::u16string_view name);
    std::int32_t match(const SearchData& name, const SearchData& query, const LetterMap& map) {
        setQuery(query, map);
        return match(name.name());
    }

private:
    // 1 found, 0 no match below this node, -1 out of steps.
    int explore(int depth, int c, int r, int k);
    // Scores the chain ending in `lastValue` at `depth`; returns 1.
    int finish(int depth, std::int32_t lastValue);

    const char16_t* units_ = nullptr;
    int length_ = 0;
    const CharTable* table_ = nullptr;
    const LetterMap* map_ = nullptr;
    int queryLength_ = 0;
    int steps_ = 0;
    std::int32_t score_ = NameMatcher::kNoMatch;
    std::array<char16_t, kMaxQuery> typed_{};
    std::array<char16_t, kMaxQuery> mapped_{};
    // Per query unit: a CJK character with readings (steps only to the
    // next character) and a letter or digit (steps over signs).
    std::array<bool, kMaxQuery> hasReadings_{};
    std::array<bool, kMaxQuery> skipsSigns_{};
    std::array<std::int32_t, kMaxQuery> chain_{};  // node value per query unit
};

}  // namespace search
