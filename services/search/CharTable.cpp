/*
 * Precomputes CharInfo for all 65536 units, so a lookup is a plain index.
 */
#include "services/search/CharTable.h"

namespace search {

CharTable::CharTable(const PolyphoneList* polyphones) : infos_(0x10000) {
    for (size_t unit = 0; unit < infos_.size(); ++unit)
        infos_[unit] = CharInfo::of(static_cast<char16_t>(unit), polyphones);
}

}  // namespace search
