#pragma once
#include <array>
#include <cstdint>

namespace search {

class PolyphoneList;

// What the engine knows of one UTF-16 unit: its folded form and, for a CJK
// character with a reading, all its readings (syllable indices).
struct CharInfo {
    static constexpr int kMaxReadings = 10;

    char16_t folded = 0;
    std::uint8_t count = 0;
    std::array<std::uint16_t, kMaxReadings> readings{};

    bool hasReadings() const { return count > 0; }
    bool isLetter() const { return (folded >= u'a' && folded <= u'z') || (folded >= u'A' && folded <= u'Z'); }
    bool isDigit() const { return folded >= u'0' && folded <= u'9'; }
    bool isAsciiLetterOrDigit() const { return isLetter() || isDigit(); }

    // Fullwidth forms fold into their low byte + 0x40 (so U+FF21.. become
    // a..); CJK characters take their polyphone readings or the table one.
    static CharInfo of(char16_t unit, const PolyphoneList* polyphones);
};

// Bucket of a letter a..z / A..Z (0-25), of a digit (26-35), of anything else (36).
inline constexpr int kOtherBucket = 36;
inline constexpr int kAllBucket = 37;
inline constexpr int kBucketCount = 38;
int letterBucket(char16_t letter);

}  // namespace search
