#pragma once
#include <cstdint>
#include <string_view>

namespace search {

// Which pairs of adjacent decimal digits ("00" to "99") a text holds: a text
// holds a two-digit pattern exactly when it has its pair, and a longer
// pattern only when it has every pair of it.
struct DigitPairs {
    std::uint64_t bits[2] = {0, 0};

    static DigitPairs of(std::u16string_view text) {
        DigitPairs pairs;
        for (size_t i = 1; i < text.size(); ++i)
            if (isDigit(text[i - 1]) && isDigit(text[i])) pairs.add(text[i - 1] - u'0', text[i] - u'0');
        return pairs;
    }
    bool empty() const { return (bits[0] | bits[1]) == 0; }
    bool containsAll(const DigitPairs& wanted) const {
        return (bits[0] & wanted.bits[0]) == wanted.bits[0] && (bits[1] & wanted.bits[1]) == wanted.bits[1];
    }

private:
    static bool isDigit(char16_t u) { return u >= u'0' && u <= u'9'; }
    void add(int first, int second) {
        const int pair = first * 10 + second;
        bits[pair / 64] |= std::uint64_t{1} << (pair % 64);
    }
};

}  // namespace search
