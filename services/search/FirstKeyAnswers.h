#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace search {

// The name matches of one-unit queries, kept while the contacts and the
// letter map stay as they are: every search starts with one of a few dozen
// keys, and the first key matches most of the book, so its answer is the
// costliest to work out and the likeliest to be asked again.
class FirstKeyAnswers {
public:
    struct Answer {
        std::vector<std::int32_t> ids;       // best first
        std::vector<std::uint32_t> places;   // the same contacts' places in the store
    };

    // The answer kept for `unit` (below U+0100) under this revision of the
    // store and version of the map; nullptr when there is none. Answers of
    // another revision or version are dropped.
    const Answer* find(char16_t unit, std::uint64_t revision, std::uint32_t mapVersion);
    void keep(char16_t unit, Answer answer);
    void clear();
    size_t memoryBytes() const;

private:
    std::uint64_t revision_ = 0;
    std::uint32_t mapVersion_ = 0;
    std::array<std::optional<Answer>, 256> answers_;
};

}  // namespace search
