#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace search {

// The name matches of queries of one to six units (each below U+0100),
// kept under the version of the letter map they were worked out with. Every
// search starts with one of a few dozen keys, goes on with one of a few
// hundred pairs, and names share their first syllables (surnames most of
// all); these short queries match the most contacts, so their answers are
// the costliest to work out and the likeliest to be asked again; up to six
// units, a name looked up again is found without a search. What is
// kept stays within a budget of bytes; the answers used least recently go
// first, single keys last. The owner keeps the answers true when a contact comes or goes
// (placeTaken, placeLeft, forEach), or clears them.
class KeptAnswers {
public:
    static constexpr size_t kMostUnits = 6;

    // Whether answers of `typed` can be kept at all.
    static bool keeps(std::u16string_view typed);

    // The places of the matches, best first, kept for `typed` under this
    // version of the map; nullptr when there are none.
    const std::vector<std::uint32_t>* find(std::u16string_view typed, std::uint32_t mapVersion);
    void keep(std::u16string_view typed, std::uint32_t mapVersion, std::vector<std::uint32_t> places);
    void setBudget(size_t bytes);
    size_t budget() const { return budget_; }
    void clear();
    size_t memoryBytes() const { return bytes_; }

    // A contact took `place` in the store: the places from it on move up one.
    void placeTaken(std::uint32_t place);
    // The contact at `place` left: it leaves every answer, later places move
    // down one.
    void placeLeft(std::uint32_t place);
    // Visits every answer: its query, map version and places (which the
    // visitor may change, keeping them best first). An answer is dropped
    // when the visitor returns false.
    template <typename Visit>
    void forEach(Visit visit) {
        bytes_ = 0;
        for (auto it = answers_.begin(); it != answers_.end();) {
            Kept& kept = it->second;
            if (!visit(std::u16string_view(kept.typed), kept.mapVersion, kept.places)) {
                it = answers_.erase(it);
                continue;
            }
            bytes_ += bytesOf(kept);
            ++it;
        }
        trimTo(budget_);
    }

private:
    struct Kept {
        std::u16string typed;
        std::uint32_t mapVersion = 0;
        std::vector<std::uint32_t> places;
        std::uint64_t lastUse = 0;
    };
    static std::uint64_t keyOf(std::u16string_view typed, std::uint32_t mapVersion);
    // Lets the least recently used answers go until the rest take at most
    // `bytes` (and somewhat less, when any had to go).
    void trimTo(size_t bytes);
    static size_t bytesOf(const Kept& kept) {
        return kept.places.capacity() * sizeof(std::uint32_t) + sizeof(Kept) + sizeof(std::uint64_t);
    }

    size_t budget_ = 0;
    size_t bytes_ = 0;
    std::unordered_map<std::uint64_t, Kept> answers_;
    std::uint64_t uses_ = 0;
};

}  // namespace search
