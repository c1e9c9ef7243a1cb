#include "services/db/ContactCodeIndex.h"

#include <algorithm>
#include <string_view>

void ContactCodeIndex::clear() {
    codes_.clear();
    text_.clear();
    bySource_.clear();
}

void ContactCodeIndex::foldAscii(std::u16string& text) {
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + (u'a' - u'A'));
}

void ContactCodeIndex::addRow(std::int32_t recordId, const QString& code, const QString& source) {
    std::u16string folded(reinterpret_cast<const char16_t*>(code.utf16()), static_cast<size_t>(code.size()));
    foldAscii(folded);
    const Code entry{recordId, static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(folded.size())};
    text_ += folded;
    // Rows mostly come in record order; a later row of an earlier record
    // goes after that record's other rows.
    auto place = std::upper_bound(codes_.begin(), codes_.end(), recordId,
                                  [](std::int32_t id, const Code& c) { return id < c.recordId; });
    codes_.insert(place, entry);
    bySource_[source].append(recordId);
}

void ContactCodeIndex::removeRecord(std::int32_t recordId) {
    auto [from, to] = std::equal_range(codes_.begin(), codes_.end(), Code{recordId, 0, 0},
                                       [](const Code& a, const Code& b) { return a.recordId < b.recordId; });
    if (from == to) return;
    codes_.erase(from, to);  // their text stays until the next fill
    for (auto it = bySource_.begin(); it != bySource_.end();) {
        it->removeAll(recordId);
        it = it->isEmpty() ? bySource_.erase(it) : std::next(it);
    }
}

std::vector<std::int32_t> ContactCodeIndex::containing(const QString& text) const {
    std::u16string wanted(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
    foldAscii(wanted);
    const std::u16string_view all(text_);
    std::vector<std::int32_t> ids;
    for (size_t i = 0; i < codes_.size(); ++i) {
        const Code& code = codes_[i];
        if (!ids.empty() && ids.back() == code.recordId) continue;  // this record already matched
        if (code.length < wanted.size()) continue;
        if (all.substr(code.offset, code.length).find(wanted) != std::u16string_view::npos)
            ids.push_back(code.recordId);
    }
    return ids;
}
