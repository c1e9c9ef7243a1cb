#include "services/search/KeptAnswers.h"

#include <algorithm>
#include <tuple>

namespace search {

bool KeptAnswers::keeps(std::u16string_view typed) {
    if (typed.empty() || typed.size() > kMostUnits) return false;
    for (char16_t unit : typed)
        if (unit >= 0x100 || unit == u' ') return false;
    return true;
}

// Units below U+0100 take 8 bits each; the map's version only the bits left,
// so two answers may share a key: find() tells them apart.
std::uint64_t KeptAnswers::keyOf(std::u16string_view typed, std::uint32_t mapVersion) {
    std::uint64_t key = std::uint64_t{mapVersion} << 51 | std::uint64_t(typed.size()) << 48;
    for (size_t i = 0; i < typed.size(); ++i) key |= std::uint64_t(typed[i]) << (8 * i);
    return key;
}

const std::vector<std::uint32_t>* KeptAnswers::find(std::u16string_view typed, std::uint32_t mapVersion) {
    if (!keeps(typed)) return nullptr;
    auto found = answers_.find(keyOf(typed, mapVersion));
    if (found == answers_.end() || found->second.mapVersion != mapVersion || found->second.typed != typed)
        return nullptr;
    found->second.lastUse = ++uses_;
    return &found->second.places;
}

void KeptAnswers::keep(std::u16string_view typed, std::uint32_t mapVersion, std::vector<std::uint32_t> places) {
    if (!keeps(typed)) return;
    Kept kept{std::u16string(typed), mapVersion, std::move(places), ++uses_};
    if (bytesOf(kept) > budget_) return;
    const std::uint64_t key = keyOf(typed, mapVersion);
    if (answers_.count(key)) return;
    trimTo(budget_ - bytesOf(kept));
    bytes_ += bytesOf(kept);
    answers_.emplace(key, std::move(kept));
}

void KeptAnswers::setBudget(size_t bytes) {
    budget_ = bytes;
    trimTo(budget_);
}

void KeptAnswers::trimTo(size_t bytes) {
    if (bytes_ <= bytes) return;
    // A sixteenth more goes, so that the answers are not sorted by use again
    // at the next answer kept.
    bytes -= bytes / 16;
    // Single keys go last: every search starts from one of them.
    std::vector<std::tuple<bool, std::uint64_t, std::uint64_t>> byUse;  // single key, last use, key
    byUse.reserve(answers_.size());
    for (const auto& [key, kept] : answers_) byUse.emplace_back(kept.typed.size() == 1, kept.lastUse, key);
    std::sort(byUse.begin(), byUse.end());
    for (const auto& [single, lastUse, key] : byUse) {
        if (bytes_ <= bytes) break;
        auto unused = answers_.find(key);
        bytes_ -= bytesOf(unused->second);
        answers_.erase(unused);
    }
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
