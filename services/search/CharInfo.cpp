/*
 * Classifies one UTF-16 unit for search. Fullwidth forms fold to ASCII and get no readings. CJK
 * units with a positive table value take the polyphone list's readings when it lists any, else the
 * table's single reading. letterBucket numbers ASCII letters 0–25 regardless of case.
 */
#include "services/search/CharInfo.h"

#include "services/search/PolyphoneList.h"
#include "services/search/ReadingTable.h"

namespace search {

CharInfo CharInfo::of(char16_t unit, const PolyphoneList* polyphones) {
    CharInfo info;
    info.folded = unit;
    // U+FF21 has low byte 0x21, and 0x21 + 0x40 = 0x61 'a'; units U+FF00..U+FF20 fall through
    // unfolded.
    if (unit >= 0xFF00 && (unit & 0xFF) >= 0x21) {
        info.folded = static_cast<char16_t>((unit & 0xFF) + 0x40);
        return info;
    }
    int value = cjkTableValue(unit);
    // The table stores reading index plus one, so zero or less means no reading and a value of 5
    // gives reading 4.
    if (value <= 0) return info;
    if (polyphones) {
        if (const auto* entry = polyphones->find(unit); entry && !entry->readings.empty()) {
            for (auto r : entry->readings) {
                // Readings beyond kMaxReadings are dropped.
                if (info.count == kMaxReadings) break;
                info.readings[info.count++] = r;
            }
            return info;
        }
    }
    info.readings[0] = static_cast<std::uint16_t>(value - 1);
    info.count = 1;
    return info;
}

int letterBucket(char16_t letter) {
    if (letter >= u'a' && letter <= u'z') return letter - u'a';
    if (letter >= u'A' && letter <= u'Z') return letter - u'A';
    return -1;
}

}  // namespace search
