#include "services/search/PhoneIndex.h"

#include <algorithm>
#include <array>

namespace search {

void PhoneIndex::update(const ContactStore& store) {
    if (revision_ == store.revision()) return;
    revision_ = store.revision();
    triplesRevision_ = ~std::uint64_t{0};
    const auto& filters = store.phoneFilters();
    const auto places = static_cast<std::uint32_t>(filters.size());
    words_ = (places + 63) / 64;

    // Digits and pairs come from the filters' masks, gathered 64 places at
    // a time in a word per digit and pair, then written out.
    for (auto& bits : digits_) bits.assign(words_, 0);
    for (auto& bits : pairs_) bits.assign(words_, 0);
    std::array<std::uint64_t, 110> gathered;  // 10 digits, then 100 pairs
    for (size_t word = 0; word < words_; ++word) {
        gathered.fill(0);
        const auto end = std::min<std::uint32_t>(places, static_cast<std::uint32_t>(word * 64 + 64));
        for (auto place = static_cast<std::uint32_t>(word * 64); place < end; ++place) {
            const auto& f = filters[place];
            const std::uint64_t bit = std::uint64_t{1} << (place % 64);
            for (std::uint64_t u = f.units & 0x3FF; u; u &= u - 1)
                gathered[static_cast<size_t>(__builtin_ctzll(u))] |= bit;
            for (int half = 0; half < 2; ++half)
                for (std::uint64_t p = f.pairs.bits[half]; p; p &= p - 1)
                    gathered[10 + static_cast<size_t>(half * 64 + __builtin_ctzll(p))] |= bit;
        }
        for (size_t d = 0; d < 10; ++d) digits_[d][word] = gathered[d];
        for (size_t p = 0; p < 100; ++p) pairs_[p][word] = gathered[10 + p];
    }
}

void PhoneIndex::updateTriples(const ContactStore& store) {
    if (triplesRevision_ == store.revision()) return;
    triplesRevision_ = store.revision();
    const auto& filters = store.phoneFilters();
    const auto places = static_cast<std::uint32_t>(filters.size());
    // Each place's runs of three digits, each once, read from the texts in
    // one pass; then sorted into lists by counting.
    constexpr size_t kTriples = 1000;
    std::vector<std::uint32_t> lastPlace(kTriples, ~std::uint32_t{0});
    std::vector<std::uint32_t> counts(kTriples + 1, 0);
    std::vector<std::uint16_t> found;
    std::vector<std::uint32_t> foundEnds(places);
    found.reserve(static_cast<size_t>(places) * 16);
    for (std::uint32_t place = 0; place < places; ++place) {
        const auto& f = filters[place];
        int a = -1, b = -1;
        for (std::uint32_t i = 0; i < f.length; ++i) {
            const int c = digit(f.text[i]);
            if (c < 0) {
                a = b = -1;
                continue;
            }
            if (a >= 0) {
                const auto triple = static_cast<std::uint16_t>(a * 100 + b * 10 + c);
                if (lastPlace[triple] != place) {
                    lastPlace[triple] = place;
                    found.push_back(triple);
                    ++counts[triple + 1u];
                }
            }
            a = b;
            b = c;
        }
        foundEnds[place] = static_cast<std::uint32_t>(found.size());
    }
    for (size_t t = 0; t < kTriples; ++t) counts[t + 1] += counts[t];
    tripleStarts_ = counts;
    tripleHolders_.assign(counts[kTriples], 0);
    std::uint32_t k = 0;
    for (std::uint32_t place = 0; place < places; ++place)
        for (; k < foundEnds[place]; ++k) tripleHolders_[counts[found[k]]++] = place;
}

const std::uint32_t* PhoneIndex::candidates(const ContactStore& store, std::u16string_view pattern, size_t* count,
                                            bool* exact) {
    const std::uint32_t* best = nullptr;
    size_t bestCount = 0;
    bool found = false;
    for (size_t i = 2; i < pattern.size(); ++i) {
        const int a = digit(pattern[i - 2]), b = digit(pattern[i - 1]), c = digit(pattern[i]);
        if (a < 0 || b < 0 || c < 0) continue;
        updateTriples(store);
        const size_t triple = static_cast<size_t>(a * 100 + b * 10 + c);
        const size_t n = tripleStarts_[triple + 1] - tripleStarts_[triple];
        if (!found || n < bestCount) {
            found = true;
            best = tripleHolders_.data() + tripleStarts_[triple];
            bestCount = n;
        }
    }
    *count = bestCount;
    *exact = found && pattern.size() == 3;
    static const std::uint32_t kNone = 0;  // a list for a triple nobody holds
    return !found ? nullptr : bestCount ? best : &kNone;
}

size_t PhoneIndex::memoryBytes() const {
    size_t bytes = (tripleStarts_.capacity() + tripleHolders_.capacity()) * sizeof(std::uint32_t);
    for (const auto& bits : digits_) bytes += bits.capacity() * sizeof(std::uint64_t);
    for (const auto& bits : pairs_) bytes += bits.capacity() * sizeof(std::uint64_t);
    return bytes;
}

}  // namespace search
