#include "services/search/PinyinInitial.h"

#include "services/search/ReadingTable.h"

namespace search {

char hanziPinyinInitial(char16_t unit) {
    if (unit >= kCjkFirst && unit <= kHanziInitialLast) return kHanziInitials[unit - kCjkFirst];
    return static_cast<char>(unit & 0xFF);
}

}  // namespace search
