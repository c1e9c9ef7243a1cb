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
// gets the holders of its rarest three digits as candidates. Each part is
// made afresh for a revision of the store when first asked: a keystroke
// after a change pays only for what it needs.
class PhoneIndex {
public:
    // The places whose phones hold a pattern of one or two digits, as a
    // bitset (bit p of word p / 64); nullptr for other patterns.
    const std::vector<std::uint64_t>* holders(const ContactStore& store, std::u16string_view pattern);

    // The places whose phones hold the pattern's rarest run of three digits,
    // ascending; nullptr when the pattern has no three digits in a row.
    // `exact` tells whether the pattern is just those three digits.
    const std::uint32_t* candidates(const ContactStore& store, std::u16string_view pattern, size_t* count, bool* exact);

    size_t memoryBytes() const;

private:
    static int digit(char16_t u) { return u >= u'0' && u <= u'9' ? u - u'0' : -1; }
    void updateTriples(const ContactStore& store);

    // Per digit (0-9), then per pair of digits (10 + 10 * first + second);
    // each made from the filters' masks when first asked at a revision.
    struct Holders {
        std::uint64_t revision = ~std::uint64_t{0};
        std::vector<std::uint64_t> bits;
    };
    std::array<Holders, 110> holders_;
    std::uint64_t triplesRevision_ = ~std::uint64_t{0};
    std::vector<std::uint32_t> tripleStarts_;  // 1001 offsets into tripleHolders_
    std::vector<std::uint32_t> tripleHolders_;
};

}  // namespace search
