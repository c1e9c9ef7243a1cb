#include "services/search/PhoneIndex.h"

namespace search {

const std::vector<std::uint64_t>* PhoneIndex::holders(const ContactStore& store, std::u16string_view pattern) {
    size_t index = 0;
    if (pattern.size() == 1 && digit(pattern[0]) >= 0)
        index = static_cast<size_t>(digit(pattern[0]));
    else if (pattern.size() == 2 && digit(pattern[0]) >= 0 && digit(pattern[1]) >= 0)
        index = static_cast<size_t>(10 + digit(pattern[0]) * 10 + digit(pattern[1]));
    else
        return nullptr;
    Holders& made = holders_[index];
    if (made.revision == store.revision()) return &made.bits;
    made.revision = store.revision();
    const auto& filters = store.phoneFilters();
    made.bits.assign((filters.size() + 63) / 64, 0);
    // A digit is bit d of the filter's units, a pair bit p of its pairs.
    const bool isDigit = index < 10;
    const size_t pair = index - 10;
    const int bit = static_cast<int>(isDigit ? index : pair % 64);
    for (size_t place = 0; place < filters.size(); ++place) {
        const auto& f = filters[place];
        const std::uint64_t mask = isDigit ? f.units : f.pairs.bits[pair / 64];
        made.bits[place / 64] |= ((mask >> bit) & 1) << (place % 64);
    }
    return &made.bits;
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
    for (const auto& made : holders_) bytes += made.bits.capacity() * sizeof(std::uint64_t);
    return bytes;
}

}  // namespace search
