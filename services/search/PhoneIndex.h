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
// made for a revision of the store when first asked (or by prepare()), and
// kept true through single changes by placeTaken and placeLeft, so a
// keystroke after a change finds it ready.
class PhoneIndex {
public:
    // Makes every part that a keystroke may need first: the digits' bitsets
    // and the lists of three digits.
    void prepare(const ContactStore& store);

    // The places whose phones hold a pattern of one or two digits, as a
    // bitset (bit p of word p / 64); nullptr for other patterns.
    const std::vector<std::uint64_t>* holders(const ContactStore& store, std::u16string_view pattern);

    // The places whose phones hold the pattern's rarest run of three digits,
    // ascending; nullptr when the pattern has no three digits in a row.
    // `exact` tells whether the pattern is just those three digits.
    const std::uint32_t* candidates(const ContactStore& store, std::u16string_view pattern, size_t* count, bool* exact);

    // The store took a contact at `place` (it was at `revisionBefore`), or
    // the contact at `place` left it: the parts made at that revision are
    // brought to the store's present one; others stay to be made afresh.
    void placeTaken(const ContactStore& store, std::uint32_t place, std::uint64_t revisionBefore);
    void placeLeft(const ContactStore& store, std::uint32_t place, std::uint64_t revisionBefore);

    size_t memoryBytes() const;

private:
    static int digit(char16_t u) { return u >= u'0' && u <= u'9' ? u - u'0' : -1; }
    void updateHolders(const ContactStore& store, size_t index);
    void updateTriples(const ContactStore& store);
    // Calls visit(triple) once for each run of three digits in the text.
    template <typename Visit>
    static void triplesOf(const char16_t* text, std::uint32_t length, Visit visit);

    // Per digit (0-9), then per pair of digits (10 + 10 * first + second);
    // each made from the filters' masks when first asked at a revision.
    struct Holders {
        std::uint64_t revision = ~std::uint64_t{0};
        std::vector<std::uint64_t> bits;
    };
    std::array<Holders, 110> holders_;
    static constexpr size_t kTriples = 1000;
    std::uint64_t triplesRevision_ = ~std::uint64_t{0};
    std::vector<std::vector<std::uint32_t>> tripleHolders_;  // per triple, ascending places
};

}  // namespace search
