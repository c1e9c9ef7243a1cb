#include "services/search/PinyinInitial.h"

#include "services/search/ReadingTable.h"
#include "services/search/Syllables.h"

namespace search {

char hanziPinyinInitial(char16_t unit) {
    if (unit >= 0x4E00 && unit <= 0x9FA5) {
        const int value = cjkTableValue(unit);
        const auto syl = syllable(value - 1);
        return value > 0 && !syl.empty() ? syl[0] : '#';
    }
    return static_cast<char>(unit & 0xFF);
}

}  // namespace search
