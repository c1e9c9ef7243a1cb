#include "services/search/PhoneIndex.h"

namespace search {

void PhoneIndex::update(const ContactStore& store) {
    if (revision_ == store.revision()) return;
    revision_ = store.revision();
    const auto& filters = store.phoneFilters();
    const size_t places = filters.size();
    words_ = (places + 63) / 64;
    for (auto& bits : digits_) bits.assign(words_, 0);
    for (auto& bits : pairs_) bits.assign(words_, 0);

    // Three digits a place holds, each once: counted first, then filled.
    constexpr size_t kTriples = 1000;
    std::vector<std::uint32_t> lastPlace(kTriples, ~std::uint32_t{0});
    std::vector<std::uint32_t> counts(kTriples + 1, 0);
    auto forEachTriple = [&](std::uint32_t place, auto&& take) {
        const auto& f = filters[place];
        int a = -1, b = -1;
        for (std::uint32_t i = 0; i < f.length; ++i) {
            const int c = digit(f.text[i]);
            if (c >= 0 && a >= 0 && b >= 0) {
                const size_t triple = static_cast<size_t>(a * 100 + b * 10 + c);
                if (lastPlace[triple] != place) {
                    lastPlace[triple] = place;
                    take(triple);
                }
            }
            a = b;
            b = c;
            if (c < 0) a = b = -1;
        }
    };
    for (std::uint32_t place = 0; place < places; ++place) {
        const auto& f = filters[place];
        const size_t word = place / 64;
        const std::uint64_t bit = std::uint64_t{1} << (place % 64);
        for (int d = 0; d < 10; ++d)
            if (f.units & unitMask(static_cast<char16_t>(u'0' + d))) digits_[static_cast<size_t>(d)][word] |= bit;
        for (int p = 0; p < 100; ++p)
            if ((f.pairs.bits[p / 64] >> (p % 64)) & 1) pairs_[static_cast<size_t>(p)][word] |= bit;
        forEachTriple(place, [&](size_t triple) { ++counts[triple + 1]; });
    }
    for (size_t t = 0; t < kTriples; ++t) counts[t + 1] += counts[t];
    tripleStarts_ = counts;
    tripleHolders_.assign(counts[kTriples], 0);
    std::fill(lastPlace.begin(), lastPlace.end(), ~std::uint32_t{0});
    for (std::uint32_t place = 0; place < places; ++place)
        forEachTriple(place, [&](size_t triple) { tripleHolders_[counts[triple]++] = place; });
}

const std::uint32_t* PhoneIndex::candidates(std::u16string_view pattern, size_t* count, bool* exact) const {
    const std::uint32_t* best = nullptr;
    size_t bestCount = 0;
    bool found = false;
    for (size_t i = 2; i < pattern.size(); ++i) {
        const int a = digit(pattern[i - 2]), b = digit(pattern[i - 1]), c = digit(pattern[i]);
        if (a < 0 || b < 0 || c < 0) continue;
        const size_t triple = static_cast<size_t>(a * 100 + b * 10 + c);
        const size_t n = tripleStarts_[triple + 1] - tripleStarts_[triple];
        if (!found || n < bestCount) {
            found = true;
            static const std::uint32_t kNone = 0;
            best = n ? tripleHolders_.data() + tripleStarts_[triple] : &kNone;
            bestCount = n;
        }
    }
    *count = bestCount;
    *exact = found && pattern.size() == 3;
    return found ? best : nullptr;
}

size_t PhoneIndex::memoryBytes() const {
    size_t bytes = (tripleStarts_.capacity() + tripleHolders_.capacity()) * sizeof(std::uint32_t);
    for (const auto& bits : digits_) bytes += bits.capacity() * sizeof(std::uint64_t);
    for (const auto& bits : pairs_) bytes += bits.capacity() * sizeof(std::uint64_t);
    return bytes;
}

}  // namespace search
