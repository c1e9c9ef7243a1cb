#pragma once
#include <cstdint>

namespace search {

// One entry per code point U+4E00..U+9FFF: the character's main reading as
// syllable index + 1, or 0 for no reading. Generated at build time.
inline constexpr char16_t kCjkFirst = 0x4E00;
inline constexpr char16_t kCjkLast = 0x9FFF;
inline constexpr int kCjkTableSize = kCjkLast - kCjkFirst + 1;
extern const std::uint16_t kCjkReadingTable[kCjkTableSize];

// The contacts list's initial of each character U+4E00..U+9FA5: the first
// letter of its first Mandarin reading, else of its Hanyu Pinyin or XHC1983
// reading, '#' without any. Generated with the table above.
inline constexpr char16_t kHanziInitialLast = 0x9FA5;
inline constexpr int kHanziInitialCount = kHanziInitialLast - kCjkFirst + 1;
extern const char kHanziInitials[kHanziInitialCount + 1];

inline int cjkTableValue(char16_t unit) {
    if (unit < kCjkFirst || unit > kCjkLast) return 0;
    return kCjkReadingTable[unit - kCjkFirst];
}

}  // namespace search
