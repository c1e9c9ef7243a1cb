#pragma once
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace search {

// The name matches of queries of one to three units (each below U+0100),
// kept while the contacts and the letter map stay as they are. Every search
// starts with one of a few dozen keys, goes on with one of a few hundred
// pairs, and names share their first syllables (surnames most of all); these
// short queries match the most contacts, so their answers are the costliest
// to work out and the likeliest to be asked again. What is kept stays within
// a budget of bytes; the answers used least recently go first.
class KeptAnswers {
public:
    static constexpr size_t kMostUnits = 3;

    // Whether answers of `typed` can be kept at all.
    static bool keeps(std::u16string_view typed);

    // The places of the matches, best first, kept for `typed` under this
    // revision of the store and version of the map; nullptr when there are
    // none. Answers of another revision are dropped; those of other maps
    // stay.
    const std::vector<std::uint32_t>* find(std::u16string_view typed, std::uint64_t revision, std::uint32_t mapVersion);
    void keep(std::u16string_view typed, std::uint32_t mapVersion, std::vector<std::uint32_t> places);
    void setBudget(size_t bytes);
    size_t budget() const { return budget_; }
    void clear();
    size_t memoryBytes() const { return bytes_; }

private:
    static std::uint64_t keyOf(std::u16string_view typed, std::uint32_t mapVersion);
    static size_t bytesOf(const std::vector<std::uint32_t>& places) {
        return places.capacity() * sizeof(std::uint32_t);
    }

    std::uint64_t revision_ = 0;
    size_t budget_ = 0;
    size_t bytes_ = 0;
    struct Kept {
        std::vector<std::uint32_t> places;
        std::uint64_t lastUse = 0;
    };
    std::unordered_map<std::uint64_t, Kept> answers_;
    std::uint64_t uses_ = 0;
};

}  // namespace search
