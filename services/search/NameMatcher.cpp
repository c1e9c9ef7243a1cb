#include "services/search/NameMatcher.h"

#include "services/search/Syllables.h"

#include <algorithm>

namespace search {
namespace {
int readingChoices(const CharInfo& c) {
    return c.hasReadings() ? std::min<int>(c.count, kReadingsPerNode) : 1;
}
}  // namespace

bool NameMatcher::positionTest(const CharInfo& c, int reading, int offset, char16_t q, const LetterMap& map) {
    if (q >= 0x100) return map.equal(c.folded, q);
    if (!c.hasReadings()) return reading == 0 && offset == 0 && map.equal(c.folded, q);
    if (reading >= c.count) return false;
    std::string_view syl = syllable(c.readings[reading]);
    if (offset >= static_cast<int>(syl.size())) return false;
    return map.equal(static_cast<char16_t>(syl[offset]), q);
}

std::int32_t NameMatcher::match(const SearchData& name, const SearchData& query, const LetterMap& map,
                                std::vector<std::int32_t>* trace) {
    if (trace) trace->clear();
    const int length = name.length();
    const int m = query.length();
    if (m < 1 || length < 1) return kNoMatch;
    pool_.clear();
    stack_.clear();

    const char16_t first = query.name[0];
    for (int c = length - 1; c >= 0; --c) {
        const CharInfo& info = name.chars[c];
        for (int r = 0, n = readingChoices(info); r < n; ++r) {
            if (!positionTest(info, r, 0, first, map)) continue;
            pool_.push_back({c * 64 + r * 8, 1, -1});
            stack_.push_back(static_cast<int>(pool_.size()) - 1);
            if (m == 1) break;
        }
    }

    while (!stack_.empty()) {
        const int s = stack_.back();
        const Node node = pool_[s];
        if (node.depth == m) return score(name, s, trace);

        const int c = nodeCharacter(node.value);
        const int r = nodeReading(node.value);
        const int k = nodeOffset(node.value);
        const char16_t q = query.name[node.depth];
        const CharInfo& qInfo = query.chars[node.depth];
        bool skipping;
        if (!qInfo.hasReadings()) {
            if (k + 1 < 8 && positionTest(name.chars[c], r, k + 1, q, map)) {
                pool_.push_back({node.value + 1, node.depth + 1, s});
                stack_.back() = static_cast<int>(pool_.size()) - 1;
            } else {
                stack_.pop_back();
            }
            skipping = (q < 0x80) && ((q >= u'a' && q <= u'z') || (q >= u'A' && q <= u'Z') || (q >= u'0' && q <= u'9'));
        } else {
            stack_.pop_back();
            skipping = true;
        }

        int c2 = c + 1;
        if (skipping)
            while (c2 < length && !name.chars[c2].hasReadings() && !name.chars[c2].isAsciiLetterOrDigit()) ++c2;
        if (c2 < length) {
            const CharInfo& next = name.chars[c2];
            for (int r2 = 0, n = readingChoices(next); r2 < n; ++r2) {
                if (!positionTest(next, r2, 0, q, map)) continue;
                pool_.push_back({c2 * 64 + r2 * 8, node.depth + 1, s});
                stack_.push_back(static_cast<int>(pool_.size()) - 1);
            }
        }
    }
    return kNoMatch;
}

std::int32_t NameMatcher::score(const SearchData& name, int end, std::vector<std::int32_t>* trace) const {
    const int endChar = nodeCharacter(pool_[end].value);
    bool complete = true;
    int previousChar = -1;
    int seed = end;
    for (int n = end; n >= 0; n = pool_[n].parent) {
        const std::int32_t value = pool_[n].value;
        if (trace) trace->push_back(value);
        const int c = nodeCharacter(value);
        if (c != previousChar) {  // the node nearest the end for this character
            const CharInfo& info = name.chars[c];
            if (info.hasReadings()) {
                std::string_view syl = syllable(info.readings[nodeReading(value)]);
                if (nodeOffset(value) + 1 != static_cast<int>(syl.size())) complete = false;
            }
            previousChar = c;
        }
        seed = n;
    }
    const int start = nodeCharacter(pool_[seed].value);
    if (start > kLastStart) {
        if (trace) trace->clear();
        return kNoMatch;
    }
    const bool whole = start == 0 && endChar == name.length() - 1;
    complete = complete && whole;
    return (start << 24) | (std::min(endChar, kMaxReportedEnd) << 16) | (complete ? 1 << 8 : 0) | (whole ? 1 : 0);
}

}  // namespace search
