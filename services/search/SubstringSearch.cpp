#include "services/search/SubstringSearch.h"

namespace search {

bool SubstringSearch::find(std::u16string_view text, std::u16string_view pattern, std::vector<int>* trace) {
    if (text.empty()) return false;
    if (pattern.empty()) return true;
    if (pattern.size() > text.size()) return false;

    failure_.resize(pattern.size());
    failure_[0] = 0;
    for (size_t i = 1, k = 0; i < pattern.size(); ++i) {
        while (k > 0 && pattern[i] != pattern[k]) k = static_cast<size_t>(failure_[k - 1]);
        if (pattern[i] == pattern[k]) ++k;
        failure_[i] = static_cast<int>(k);
    }
    for (size_t i = 0, k = 0; i < text.size(); ++i) {
        while (k > 0 && text[i] != pattern[k]) k = static_cast<size_t>(failure_[k - 1]);
        if (text[i] == pattern[k]) ++k;
        if (k == pattern.size()) {
            if (trace)
                for (size_t p = i + 1 - k; p <= i; ++p) trace->push_back(static_cast<int>(p));
            return true;
        }
    }
    return false;
}

}  // namespace search
