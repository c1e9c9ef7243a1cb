#pragma once
#include "services/search/CharInfo.h"

#include <cstddef>
#include <vector>

namespace search {

class PolyphoneList;

// CharInfo of every UTF-16 unit, worked out once per store: contacts keep
// only their name's units, and matching looks each one up here.
class CharTable {
public:
    explicit CharTable(const PolyphoneList* polyphones);
    const CharInfo& of(char16_t unit) const { return infos_[unit]; }
    size_t memoryBytes() const { return infos_.capacity() * sizeof(CharInfo); }

private:
    std::vector<CharInfo> infos_;
};

}  // namespace search
