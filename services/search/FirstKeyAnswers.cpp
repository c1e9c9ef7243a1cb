/*
 * Caches one answer per first query unit, valid for one store revision and one letter map version:
 * find drops every answer when either changes, then returns the one kept for the unit.
 */
#include "services/search/FirstKeyAnswers.h"

namespace search {

const FirstKeyAnswers::Answer* FirstKeyAnswers::find(char16_t unit, std::uint64_t revision, std::uint32_t mapVersion) {
    if (revision != revision_ || mapVersion != mapVersion_) {
        clear();
        revision_ = revision;
        mapVersion_ = mapVersion;
    }
    if (unit >= answers_.size() || !answers_[unit]) return nullptr;
    return &*answers_[unit];
}

void FirstKeyAnswers::keep(char16_t unit, Answer answer) {
    // Units past the table are neither kept nor found.
    if (unit < answers_.size()) answers_[unit] = std::move(answer);
}

void FirstKeyAnswers::clear() {
    for (auto& answer : answers_) answer.reset();
}

size_t FirstKeyAnswers::memoryBytes() const {
    // Counts only the capacities of each kept answer's id and place vectors.
    size_t bytes = 0;
    for (const auto& answer : answers_)
        if (answer)
            bytes += answer->ids.capacity() * sizeof(std::int32_t) + answer->places.capacity() * sizeof(std::uint32_t);
    return bytes;
}

}  // namespace search
