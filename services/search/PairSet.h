#pragma once
#include <cstdint>

namespace search {

// A set of pairs of units in 128 bits. A pair of two decimal digits has a bit
// of its own (10 * first + second), so digit pairs are exact; any other pair
// shares the bits by a hash.
struct PairSet {
    std::uint64_t bits[2] = {0, 0};

    void add(char16_t first, char16_t second) {
        unsigned bit;
        if (isDigit(first) && isDigit(second)) {
            bit = static_cast<unsigned>((first - u'0') * 10 + (second - u'0'));
        } else {
            const std::uint32_t key = (std::uint32_t{first} << 16) | second;
            bit = (key * 0x9E3779B1u) >> 25;  // 0..127
        }
        bits[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
    bool empty() const { return (bits[0] | bits[1]) == 0; }
    bool containsAll(const PairSet& wanted) const {
        return (bits[0] & wanted.bits[0]) == wanted.bits[0] && (bits[1] & wanted.bits[1]) == wanted.bits[1];
    }

protected:
    static bool isDigit(char16_t u) { return u >= u'0' && u <= u'9'; }
};

}  // namespace search
