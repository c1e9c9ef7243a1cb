#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace search {

// Knuth-Morris-Pratt search for the first occurrence of a pattern of any
// length; the failure table is kept and grows with the longest pattern.
class SubstringSearch {
public:
    // On a find, the positions of the occurrence's units are appended to
    // `trace` (first to last). An empty text contains nothing; an empty
    // pattern is found in any other text.
    bool find(std::u16string_view text, std::u16string_view pattern, std::vector<int>* trace = nullptr);

    // The same in two steps, for one pattern searched in many texts.
    void setPattern(std::u16string_view pattern);
    bool findIn(std::u16string_view text, std::vector<int>* trace = nullptr) const;

private:
    std::u16string pattern_;
    std::vector<int> failure_;
};

}  // namespace search
