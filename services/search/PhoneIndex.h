#pragma once
#include "services/search/ContactStore.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace search {

// Which contacts' phones hold a short run of digits, by place in the store:
// one bitset per digit and per pair of digits, and one list per three
// digits. A pattern of one to three digits is answered exactly, a longer one
// gets the holders of its rarest three digits as candidates. Made afresh
// for each revision of the store when first asked, the lists of three
// digits only for a pattern that has three.
class PhoneIndex {
public:
    // Brings the bitsets up to the store's revision.
    void update(const ContactStore& store);

    // Calls `visit(word, bits)` for each 64 places from `word * 64` whose
    // holding is known, when the pattern is one or two digits; false for
    // other patterns.
    template <typename Visit>
    bool forEachHolderWord(std::u16string_view pattern, Visit visit) const;

    // The places whose phones hold the pattern's rarest run of three digits,
    // ascending; nullptr when the pattern has no three digits in a row.
    // `exact` tells whether the pattern is just those three digits.
    const std::uint32_t* candidates(const ContactStore& store, std::u16string_view pattern, size_t* count, bool* exact);

    size_t memoryBytes() const;

private:
    static int digit(char16_t u) { return u >= u'0' && u <= u'9' ? u - u'0' : -1; }
    void updateTriples(const ContactStore& store);

    std::uint64_t revision_ = ~std::uint64_t{0};
    std::uint64_t triplesRevision_ = ~std::uint64_t{0};
    size_t words_ = 0;
    std::array<std::vector<std::uint64_t>, 10> digits_;
    std::array<std::vector<std::uint64_t>, 100> pairs_;
    std::vector<std::uint32_t> tripleStarts_;  // 1001 offsets into tripleHolders_
    std::vector<std::uint32_t> tripleHolders_;
};

template <typename Visit>
bool PhoneIndex::forEachHolderWord(std::u16string_view pattern, Visit visit) const {
    const std::vector<std::uint64_t>* bits = nullptr;
    if (pattern.size() == 1 && digit(pattern[0]) >= 0) {
        bits = &digits_[static_cast<size_t>(digit(pattern[0]))];
    } else if (pattern.size() == 2 && digit(pattern[0]) >= 0 && digit(pattern[1]) >= 0) {
        bits = &pairs_[static_cast<size_t>(digit(pattern[0]) * 10 + digit(pattern[1]))];
    }
    if (!bits) return false;
    for (size_t w = 0; w < words_; ++w)
        if ((*bits)[w]) visit(w, (*bits)[w]);
    return true;
}

}  // namespace search
