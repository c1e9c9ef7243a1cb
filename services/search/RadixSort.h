#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

namespace search {

// Sorts by a 64-bit key, 11 bits a pass from the lowest, skipping the passes
// whose digit is the same in every item; stable. `spare` is working room,
// kept by the caller from sort to sort.
template <typename T, typename Key>
void radixSort(std::vector<T>& items, std::vector<T>& spare, Key key) {
    constexpr int kBits = 11;
    constexpr size_t kDigits = size_t{1} << kBits;
    if (items.size() < 2) return;
    spare.resize(items.size());
    std::vector<std::uint32_t> counts(kDigits);
    for (int shift = 0; shift < 64; shift += kBits) {
        std::fill(counts.begin(), counts.end(), 0);
        for (const auto& item : items) ++counts[(std::uint64_t(key(item)) >> shift) & (kDigits - 1)];
        if (counts[(std::uint64_t(key(items.front())) >> shift) & (kDigits - 1)] == items.size()) continue;
        std::uint32_t sum = 0;
        for (auto& c : counts) {
            const std::uint32_t n = c;
            c = sum;
            sum += n;
        }
        for (const auto& item : items) spare[counts[(std::uint64_t(key(item)) >> shift) & (kDigits - 1)]++] = item;
        items.swap(spare);
    }
}

}  // namespace search
