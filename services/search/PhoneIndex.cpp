/*
 * Keeps, per store revision, a bitmap of places for each digit (indexes 0 to 9) and each digit
 * pair (10 to 109), plus a sorted place list for each three-digit triple. holders and candidates
 * rebuild a structure lazily when its stamp differs from the store's revision. placeTaken and
 * placeLeft patch only the structures stamped with revisionBefore and then restamp them; any other
 * structure stays stale until its next use rebuilds it.
 */
#include "services/search/PhoneIndex.h"

#include <algorithm>

namespace search {
namespace {

// The bit of a place's holding of digit or pair `index`.
std::uint64_t holds(const ContactStore::PhoneFilter& f, size_t index) {
    // Indexes from 10 on read PairSet's exact digit-pair bit, index - 10. The pair "37" is index
    // 47 and reads bit 37.
    if (index < 10) return (f.units >> index) & 1;
    const size_t pair = index - 10;
    return (f.pairs.bits[pair / 64] >> (pair % 64)) & 1;
}

// Inserts a bit at `place`, moving the later ones up one.
void insertBit(std::vector<std::uint64_t>& bits, std::uint32_t place, std::uint64_t value, size_t places) {
    // Grown first, so a new last word exists when the count crosses a multiple of 64.
    bits.resize((places + 63) / 64, 0);
    const size_t word = place / 64;
    // From the top down, each word above place's word shifts left and takes the previous word's
    // top bit.
    for (size_t w = bits.size(); w-- > word + 1;) bits[w] = (bits[w] << 1) | (bits[w - 1] >> 63);
    const unsigned bit = place % 64;
    const std::uint64_t lowMask = (std::uint64_t{1} << bit) - 1;
    // For place 70 (word 1, bit 6), bits 0 to 5 stay, value goes to bit 6, and the old bits 6 to
    // 62 move up one.
    bits[word] = (bits[word] & lowMask) | (value << bit) | ((bits[word] & ~lowMask) << 1);
}

// Removes the bit at `place`, moving the later ones down one.
void eraseBit(std::vector<std::uint64_t>& bits, std::uint32_t place, size_t places) {
    const size_t word = place / 64;
    const unsigned bit = place % 64;
    const std::uint64_t lowMask = (std::uint64_t{1} << bit) - 1;
    // Keeps the bits above place, one lower; bit 63 is special-cased because shifting by 64 is
    // undefined.
    const std::uint64_t high = bit == 63 ? 0 : (bits[word] >> (bit + 1)) << bit;
    bits[word] = (bits[word] & lowMask) | high;
    // Each later word gives its low bit to the top of the word before it.
    for (size_t w = word; w + 1 < bits.size(); ++w) {
        bits[w] |= (bits[w + 1] & 1) << 63;
        bits[w + 1] >>= 1;
    }
    bits.resize((places + 63) / 64);
}

}  // namespace

void PhoneIndex::prepare(const ContactStore& store) {
    for (size_t d = 0; d < 10; ++d) updateHolders(store, d);
    updateTriples(store);
}

const std::vector<std::uint64_t>* PhoneIndex::holders(const ContactStore& store, std::u16string_view pattern) {
    size_t index = 0;
    // Only a single digit or a two-digit pattern has a bitmap; anything else gets nullptr.
    if (pattern.size() == 1 && digit(pattern[0]) >= 0)
        index = static_cast<size_t>(digit(pattern[0]));
    else if (pattern.size() == 2 && digit(pattern[0]) >= 0 && digit(pattern[1]) >= 0)
        index = static_cast<size_t>(10 + digit(pattern[0]) * 10 + digit(pattern[1]));
    else
        return nullptr;
    updateHolders(store, index);
    return &holders_[index].bits;
}

void PhoneIndex::updateHolders(const ContactStore& store, size_t index) {
    Holders& made = holders_[index];
    if (made.revision == store.revision()) return;
    made.revision = store.revision();
    const auto& filters = store.phoneFilters();
    made.bits.assign((filters.size() + 63) / 64, 0);
    for (size_t place = 0; place < filters.size(); ++place)
        made.bits[place / 64] |= holds(filters[place], index) << (place % 64);
}

template <typename Visit>
void PhoneIndex::triplesOf(const char16_t* text, std::uint32_t length, Visit visit) {
    // a and b are the two previous digits and reset after a non-digit, so triples never span a
    // separator; "12-345" yields only 345.
    int a = -1, b = -1;
    for (std::uint32_t i = 0; i < length; ++i) {
        const int c = digit(text[i]);
        if (c < 0) {
            a = b = -1;
            continue;
        }
        if (a >= 0) visit(static_cast<size_t>(a * 100 + b * 10 + c));
        a = b;
        b = c;
    }
}

void PhoneIndex::updateTriples(const ContactStore& store) {
    if (triplesRevision_ == store.revision()) return;
    triplesRevision_ = store.revision();
    const auto& filters = store.phoneFilters();
    const auto places = static_cast<std::uint32_t>(filters.size());
    // Counted first, so that each list is made at its size.
    std::vector<std::uint32_t> lastPlace(kTriples, ~std::uint32_t{0});
    std::vector<std::uint32_t> counts(kTriples, 0);
    for (std::uint32_t place = 0; place < places; ++place)
        triplesOf(filters[place].text, filters[place].length, [&](size_t triple) {
            if (lastPlace[triple] != place) {
                lastPlace[triple] = place;
                ++counts[triple];
            }
        });
    tripleHolders_.assign(kTriples, {});
    for (size_t t = 0; t < kTriples; ++t) tripleHolders_[t].reserve(counts[t]);
    for (std::uint32_t place = 0; place < places; ++place)
        triplesOf(filters[place].text, filters[place].length, [&](size_t triple) {
            auto& list = tripleHolders_[triple];
            // Places come in increasing order, so each list is sorted without duplicates, which
            // lower_bound relies on later.
            if (list.empty() || list.back() != place) list.push_back(place);
        });
}

const std::uint32_t* PhoneIndex::candidates(const ContactStore& store, std::u16string_view pattern, size_t* count,
                                            bool* exact) {
    const std::uint32_t* best = nullptr;
    size_t bestCount = 0;
    bool found = false;
    // Keeps the shortest list among the pattern's all-digit triples. The result is exact only when
    // the whole pattern is a single triple.
    for (size_t i = 2; i < pattern.size(); ++i) {
        const int a = digit(pattern[i - 2]), b = digit(pattern[i - 1]), c = digit(pattern[i]);
        if (a < 0 || b < 0 || c < 0) continue;
        updateTriples(store);
        const auto& list = tripleHolders_[static_cast<size_t>(a * 100 + b * 10 + c)];
        if (!found || list.size() < bestCount) {
            found = true;
            best = list.data();
            bestCount = list.size();
        }
    }
    *count = bestCount;
    *exact = found && pattern.size() == 3;
    // A triple nobody holds returns a non-null pointer with count 0, which tells it apart from
    // nullptr, meaning the pattern has no triple.
    static const std::uint32_t kNone = 0;  // a list for a triple nobody holds
    return !found ? nullptr : bestCount ? best : &kNone;
}

void PhoneIndex::placeTaken(const ContactStore& store, std::uint32_t place, std::uint64_t revisionBefore) {
    const auto& filters = store.phoneFilters();
    const ContactStore::PhoneFilter& added = filters[place];
    for (size_t index = 0; index < holders_.size(); ++index) {
        Holders& made = holders_[index];
        // Only bitmaps that were current just before the change are patched.
        if (made.revision != revisionBefore) continue;
        insertBit(made.bits, place, holds(added, index), filters.size());
        made.revision = store.revision();
    }
    if (triplesRevision_ != revisionBefore) return;
    // The shift is needed only when place is not the last.
    if (place + 1 < filters.size())
        for (auto& list : tripleHolders_)
            for (std::uint32_t& p : list) p += p >= place;
    triplesOf(added.text, added.length, [&](size_t triple) {
        auto& list = tripleHolders_[triple];
        auto at = std::lower_bound(list.begin(), list.end(), place);
        // A triple that repeats in the number is inserted once.
        if (at == list.end() || *at != place) list.insert(at, place);
    });
    triplesRevision_ = store.revision();
}

void PhoneIndex::placeLeft(const ContactStore& store, std::uint32_t place, std::uint64_t revisionBefore) {
    const size_t places = store.phoneFilters().size();
    for (Holders& made : holders_) {
        if (made.revision != revisionBefore) continue;
        eraseBit(made.bits, place, places);
        made.revision = store.revision();
    }
    if (triplesRevision_ != revisionBefore) return;
    for (auto& list : tripleHolders_) {
        auto at = std::lower_bound(list.begin(), list.end(), place);
        if (at != list.end() && *at == place) at = list.erase(at);
        // Every later place moves down one.
        for (; at != list.end(); ++at) --*at;
    }
    triplesRevision_ = store.revision();
}

size_t PhoneIndex::memoryBytes() const {
    // Counts capacities rather than sizes, as that is what stays allocated.
    size_t bytes = tripleHolders_.capacity() * sizeof(tripleHolders_[0]);
    for (const auto& list : tripleHolders_) bytes += list.capacity() * sizeof(std::uint32_t);
    for (const auto& made : holders_) bytes += made.bits.capacity() * sizeof(std::uint64_t);
    return bytes;
}

}  // namespace search
