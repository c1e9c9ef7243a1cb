#include "services/search/KeptAnswers.h"

#include <algorithm>

namespace search {

bool KeptAnswers::keeps(std::u16string_view typed) {
    if (typed.empty() || typed.size() > kMostUnits) return false;
    for (char16_t unit : typed)
        if (unit >= 0x100 || unit == u' ') return false;
    return true;
}

std::uint64_t KeptAnswers::keyOf(std::u16string_view typed, std::uint32_t mapVersion) {
    std::uint64_t key = std::uint64_t{mapVersion} << 40 | std::uint64_t(typed.size()) << 32;
    for (size_t i = 0; i < typed.size(); ++i) key |= std::uint64_t(typed[i]) << (24 - 8 * i);
    return key;
}

const std::vector<std::uint32_t>* KeptAnswers::find(std::u16string_view typed, std::uint32_t mapVersion) {
    if (!keeps(typed)) return nullptr;
    auto found = answers_.find(keyOf(typed, mapVersion));
    if (found == answers_.end()) return nullptr;
    found->second.lastUse = ++uses_;
    return &found->second.places;
}

void KeptAnswers::keep(std::u16string_view typed, std::uint32_t mapVersion, std::vector<std::uint32_t> places) {
    if (!keeps(typed)) return;
    Kept kept{std::u16string(typed), mapVersion, std::move(places), ++uses_};
    if (bytesOf(kept) > budget_) return;
    const std::uint64_t key = keyOf(typed, mapVersion);
    if (answers_.count(key)) return;
    while (bytes_ + bytesOf(kept) > budget_ && !answers_.empty()) {
        auto unused = std::min_element(answers_.begin(), answers_.end(), [](const auto& a, const auto& b) {
            return a.second.lastUse < b.second.lastUse;
        });
        bytes_ -= bytesOf(unused->second);
        answers_.erase(unused);
    }
    bytes_ += bytesOf(kept);
    answers_.emplace(key, std::move(kept));
}

void KeptAnswers::setBudget(size_t bytes) {
    budget_ = bytes;
    if (bytes_ > budget_) clear();
}

void KeptAnswers::clear() {
    answers_.clear();
    bytes_ = 0;
}

void KeptAnswers::placeTaken(std::uint32_t place) {
    for (auto& [key, kept] : answers_)
        for (std::uint32_t& p : kept.places) p += p >= place;
}

void KeptAnswers::placeLeft(std::uint32_t place) {
    for (auto& [key, kept] : answers_) {
        auto& places = kept.places;
        places.erase(std::remove(places.begin(), places.end(), place), places.end());
        for (std::uint32_t& p : places) p -= p > place;
    }
}

}  // namespace search
