#pragma once
#include <cstdint>

namespace search {

// One entry per code point U+4E00..U+9FFF: the character's main reading as
// syllable index + 1, or 0 for no reading. Generated at build time.
inline constexpr char16_t kCjkFirst = 0x4E00;
inline constexpr char16_t kCjkLast = 0x9FFF;
inline constexpr int kCjkTableSize = kCjkLast - kCjkFirst + 1;
extern const std::uint16_t kCjkReadingTable[kCjkTableSize];

inline int cjkTableValue(char16_t unit) {
    if (unit < kCjkFirst || unit > kCjkLast) return 0;
    return kCjkReadingTable[unit - kCjkFirst];
}

}  // namespace search
