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
    std::uint64_t key = std::uint64_t{mapVersion} << 32 | std::uint64_t(typed.size()) << 24;
    for (size_t i = 0; i < typed.size(); ++i) key |= std::uint64_t(typed[i]) << (16 - 8 * i);
    return key;
}

const std::vector<std::uint32_t>* KeptAnswers::find(std::u16string_view typed, std::uint64_t revision,
                                                    std::uint32_t mapVersion) {
    if (revision != revision_) {
        clear();
        revision_ = revision;
    }
    if (!keeps(typed)) return nullptr;
    auto found = answers_.find(keyOf(typed, mapVersion));
    if (found == answers_.end()) return nullptr;
    found->second.lastUse = ++uses_;
    return &found->second.places;
}

void KeptAnswers::keep(std::u16string_view typed, std::uint32_t mapVersion, std::vector<std::uint32_t> places) {
    if (!keeps(typed) || bytesOf(places) > budget_) return;
    const std::uint64_t key = keyOf(typed, mapVersion);
    if (answers_.count(key)) return;
    while (bytes_ + bytesOf(places) > budget_ && !answers_.empty()) {
        auto unused = std::min_element(answers_.begin(), answers_.end(), [](const auto& a, const auto& b) {
            return a.second.lastUse < b.second.lastUse;
        });
        bytes_ -= bytesOf(unused->second.places);
        answers_.erase(unused);
    }
    bytes_ += bytesOf(places);
    answers_.emplace(key, Kept{std::move(places), ++uses_});
}

void KeptAnswers::setBudget(size_t bytes) {
    budget_ = bytes;
    if (bytes_ > budget_) clear();
}

void KeptAnswers::clear() {
    answers_.clear();
    bytes_ = 0;
}

}  // namespace search
