#include "services/search/SubstringSearch.h"

namespace search {

bool SubstringSearch::find(std::u16string_view text, std::u16string_view pattern, std::vector<int>* trace) {
    setPattern(pattern);
    return findIn(text, trace);
}

void SubstringSearch::setPattern(std::u16string_view pattern) {
    pattern_.assign(pattern.begin(), pattern.end());
    failure_.resize(pattern_.size());
    if (pattern_.empty()) return;
    failure_[0] = 0;
    for (size_t i = 1, k = 0; i < pattern_.size(); ++i) {
        while (k > 0 && pattern_[i] != pattern_[k]) k = static_cast<size_t>(failure_[k - 1]);
        if (pattern_[i] == pattern_[k]) ++k;
        failure_[i] = static_cast<int>(k);
    }
}

bool SubstringSearch::findIn(std::u16string_view text, std::vector<int>* trace) const {
    if (text.empty()) return false;
    if (pattern_.empty()) return true;
    if (pattern_.size() > text.size()) return false;
    for (size_t i = 0, k = 0; i < text.size(); ++i) {
        while (k > 0 && text[i] != pattern_[k]) k = static_cast<size_t>(failure_[k - 1]);
        if (text[i] == pattern_[k]) ++k;
        if (k == pattern_.size()) {
            if (trace)
                for (size_t p = i + 1 - k; p <= i; ++p) trace->push_back(static_cast<int>(p));
            return true;
        }
    }
    return false;
}

}  // namespace search
