#pragma once
#include "services/search/PairSet.h"

#include <string_view>

namespace search {

// Which pairs of adjacent decimal digits ("00" to "99") a text holds: a text
// holds a two-digit pattern exactly when it has its pair, and a longer
// pattern only when it has every pair of it.
struct DigitPairs : PairSet {
    static DigitPairs of(std::u16string_view text) {
        DigitPairs pairs;
        for (size_t i = 1; i < text.size(); ++i)
            if (isDigit(text[i - 1]) && isDigit(text[i])) pairs.add(text[i - 1], text[i]);
        return pairs;
    }
};

}  // namespace search
