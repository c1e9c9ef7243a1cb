/*
 * Finds, depth-first, the first chain of name positions that spells the query: each query unit
 * either continues the current reading's syllable or starts a reading of a later character. The
 * chain's start, end and completeness are then packed into one score. match seeds the stack, grows
 * nodes in pool_, and can prune through dead_; score and scoreOfChain read the winning chain back
 * through parent links. All of these buffers belong to the NameMatcher and are reset at the start
 * of every call. LetterMap::rebuildSyllables fills the table that positionTest reads.
 */
#include "services/search/NameMatcher.h"

#include "services/search/Syllables.h"

#include <algorithm>

namespace search {
// Each syllable is run through apply and cut or zero-padded to 8 slots. A three-letter syllable
// fills slots 0 to 2 and leaves 3 to 7 at 0, so syllableLetter gives 0 past the end; letters past
// the eighth are dropped.
void LetterMap::rebuildSyllables() {
    for (int i = 0; i < kSyllableCount; ++i) {
        std::string_view syl = syllable(i);
        for (size_t k = 0; k < 8; ++k)
            syllables_[i][k] = k < syl.size() ? apply(static_cast<char16_t>(syl[k])) : char16_t{0};
    }
}

std::int32_t NameMatcher::match(const SearchData& name, const SearchData& query, const LetterMap& map,
                                std::vector<std::int32_t>* trace) {
    // Cleared on entry, so a failed match leaves the trace empty.
    if (trace) trace->clear();
    const int length = name.length();
    const std::u16string_view units = name.name();
    const std::u16string_view typed = query.name();
    const int m = query.length();
    if (m < 1 || length < 1) return kNoMatch;
    pool_.clear();
    stack_.clear();
    if (!dead_.empty()) dead_.clear();
    // The query is mapped once here, so every positionTest compares with a unit that is already
    // mapped.
    mappedQuery_.resize(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) mappedQuery_[static_cast<size_t>(i)] = map.apply(typed[static_cast<size_t>(i)]);

    // Contacts and query share one table; looking units up through the
    // query's keeps the contact's record to its first cache line.
    const CharTable& table = *query.table;
    auto charAt = [&](int i) -> const CharInfo& { return table.of(units[static_cast<size_t>(i)]); };
    const char16_t first = typed[0];
    const char16_t firstMapped = mappedQuery_[0];
    // Seeds are pushed from the last character to the first, so the top of the stack is the
    // earliest character and the first match found starts as early as possible. A seed's value is
    // c * 64 + r * 8 at depth 1; character 2, reading 1 gives 136.
    for (int c = length - 1; c >= 0; --c) {
        const CharInfo& info = charAt(c);
        for (int r = 0, n = readingChoices(info); r < n; ++r) {
            if (!positionTest(info, r, 0, first, firstMapped, map)) continue;
            pool_.push_back({c * 64 + r * 8, 1, -1, 0});
            stack_.push_back(static_cast<int>(pool_.size()) - 1);
            // For a one-unit query, one seed per character is enough, because any other reading
            // would give the same start and end.
            if (m == 1) break;
        }
    }

    // Where chains fan out (characters with several readings that start
    // alike), the same place in name and query is reached again and again;
    // once a search has grown large, places known to lead nowhere are not
    // explored twice. Only failed subtrees are cut, so the match found
    // first stays the same.
    bool pruning = false;
    // The depth is part of the key because the same place reached at another query depth has a
    // different future.
    auto stateKey = [](std::int32_t value, std::int32_t depth) {
        return (std::uint64_t{static_cast<std::uint32_t>(value)} << 32) | static_cast<std::uint32_t>(depth);
    };
    auto isDead = [&](std::int32_t value, std::int32_t depth) {
        return pruning && dead_.count(stateKey(value, depth)) != 0;
    };
    // A node without live children has failed, and so has a parent whose
    // children all failed.
    auto fail = [&](int n) {
        // Marks n dead once pruning is on, then counts it off its parent; when the parent's
        // pending count reaches 0, the parent has failed too, and the climb stops at a seed.
        while (n >= 0) {
            if (pruning) dead_.insert(stateKey(pool_[n].value, pool_[n].depth));
            const int parent = pool_[n].parent;
            if (parent < 0 || --pool_[parent].pending > 0) return;
            n = parent;
        }
    };

    while (!stack_.empty()) {
        const int s = stack_.back();
        // Copied, not referenced, because the pushes below can reallocate pool_.
        const Node node = pool_[s];
        // Every query unit is placed, so the first complete chain is the answer.
        if (node.depth == m) return score(name, table, s, trace);
        // Pruning stays on for the rest of this call; nodes that failed before it started are not
        // in dead_.
        if (!pruning && pool_.size() > kPruneFrom) pruning = true;
        if (isDead(node.value, node.depth)) {
            stack_.pop_back();
            fail(s);
            continue;
        }

        const int c = nodeCharacter(node.value);
        const int r = nodeReading(node.value);
        const int k = nodeOffset(node.value);
        const char16_t q = typed[static_cast<size_t>(node.depth)];
        const char16_t qMapped = mappedQuery_[static_cast<size_t>(node.depth)];
        const CharInfo& qInfo = table.of(q);
        int children = 0;
        bool skipping;
        // A query unit without readings first tries the next letter of the same syllable. That
        // child takes the parent's slot on the stack, and next-character children go above it, so
        // those are popped first.
        if (!qInfo.hasReadings()) {
            if (k + 1 < 8 && positionTest(charAt(c), r, k + 1, q, qMapped, map) &&
                !isDead(node.value + 1, node.depth + 1)) {
                pool_.push_back({node.value + 1, node.depth + 1, s, 0});
                stack_.back() = static_cast<int>(pool_.size()) - 1;
                ++children;
            } else {
                stack_.pop_back();
            }
            // Only a typed ASCII letter or digit jumps over signs. In the name "a-b", after 'a' at
            // 0, the query "ab" goes on at 2.
            skipping = (q < 0x80) && ((q >= u'a' && q <= u'z') || (q >= u'A' && q <= u'Z') || (q >= u'0' && q <= u'9'));
        } else {
            // A query unit with readings never continues a syllable; it can only match a following
            // character.
            stack_.pop_back();
            skipping = true;
        }

        int c2 = c + 1;
        if (skipping)
            while (c2 < length && !charAt(c2).hasReadings() && !charAt(c2).isAsciiLetterOrDigit()) ++c2;
        if (c2 < length) {
            const CharInfo& next = charAt(c2);
            for (int r2 = 0, n = readingChoices(next); r2 < n; ++r2) {
                if (!positionTest(next, r2, 0, q, qMapped, map)) continue;
                if (isDead(c2 * 64 + r2 * 8, node.depth + 1)) continue;
                pool_.push_back({c2 * 64 + r2 * 8, node.depth + 1, s, 0});
                stack_.push_back(static_cast<int>(pool_.size()) - 1);
                ++children;
            }
        }
        // Set after all children are pushed. With none, the node fails at once, and the failure
        // may climb to its ancestors.
        pool_[s].pending = children;
        if (children == 0) fail(s);
    }
    return kNoMatch;
}

std::int32_t NameMatcher::score(const SearchData& name, const CharTable& table, int end,
                                std::vector<std::int32_t>* trace) {
    // The chain is built from the final node back through parent links, so it runs from the last
    // query unit to the first.
    std::vector<std::int32_t>& chain = trace ? *trace : chain_;
    chain.clear();
    for (int n = end; n >= 0; n = pool_[n].parent) chain.push_back(pool_[n].value);
    const std::int32_t result = scoreOfChain(name.name(), table, chain.data(), static_cast<int>(chain.size()));
    // A chain that starts too late leaves no trace behind.
    if (result == kNoMatch && trace) trace->clear();
    return result;
}

std::int32_t NameMatcher::scoreOfChain(std::u16string_view name, const CharTable& table, const std::int32_t* fromEnd,
                                       int count) {
    const int endChar = nodeCharacter(fromEnd[0]);
    bool complete = true;
    int previousChar = -1;
    for (int i = 0; i < count; ++i) {
        const std::int32_t value = fromEnd[i];
        const int c = nodeCharacter(value);
        // Walking from the end, the first node met for a character holds the deepest offset
        // reached in it.
        if (c != previousChar) {  // the node nearest the end for this character
            const CharInfo& info = table.of(name[static_cast<size_t>(c)]);
            if (info.hasReadings()) {
                std::string_view syl = syllable(info.readings[nodeReading(value)]);
                if (nodeOffset(value) + 1 != static_cast<int>(syl.size())) complete = false;
            }
            previousChar = c;
        }
    }
    const int start = nodeCharacter(fromEnd[count - 1]);
    if (start > kLastStart) return kNoMatch;
    const bool whole = start == 0 && endChar == static_cast<int>(name.size()) - 1;
    complete = complete && whole;
    // For a 3-character name matched from 0 to 2 with every syllable finished, this gives 2 << 16
    // | 1 << 8 | 1 = 0x20101. The end is clipped to 255 to fit its 8 bits.
    return (start << 24) | (std::min(endChar, kMaxReportedEnd) << 16) | (complete ? 1 << 8 : 0) | (whole ? 1 : 0);
}

}  // namespace search
