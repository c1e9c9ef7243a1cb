#include "services/search/KeptAnswers.h"

namespace search {

bool KeptAnswers::keeps(std::u16string_view typed) {
    if (typed.empty() || typed.size() > 2) return false;
    for (char16_t unit : typed)
        if (unit >= 0x100 || unit == u' ') return false;
    return true;
}

std::uint32_t KeptAnswers::keyOf(std::u16string_view typed) {
    return (std::uint32_t(typed.size()) << 16) | (std::uint32_t(typed[0]) << 8) | (typed.size() > 1 ? typed[1] : 0);
}

const std::vector<std::uint32_t>* KeptAnswers::find(std::u16string_view typed, std::uint64_t revision,
                                                    std::uint32_t mapVersion) {
    if (revision != revision_ || mapVersion != mapVersion_) {
        clear();
        revision_ = revision;
        mapVersion_ = mapVersion;
    }
    if (!keeps(typed)) return nullptr;
    auto found = answers_.find(keyOf(typed));
    return found == answers_.end() ? nullptr : &found->second;
}

void KeptAnswers::keep(std::u16string_view typed, std::vector<std::uint32_t> places) {
    if (!keeps(typed) || bytesOf(places) > budget_) return;
    const std::uint32_t key = keyOf(typed);
    if (answers_.count(key)) return;
    while (bytes_ + bytesOf(places) > budget_ && !age_.empty()) {
        auto oldest = answers_.find(age_.front());
        bytes_ -= bytesOf(oldest->second);
        answers_.erase(oldest);
        age_.pop_front();
    }
    bytes_ += bytesOf(places);
    answers_.emplace(key, std::move(places));
    age_.push_back(key);
}

void KeptAnswers::setBudget(size_t bytes) {
    budget_ = bytes;
    if (bytes_ > budget_) clear();
}

void KeptAnswers::clear() {
    answers_.clear();
    age_.clear();
    bytes_ = 0;
}

}  // namespace search
