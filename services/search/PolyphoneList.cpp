#include "services/search/PolyphoneList.h"

#include "services/search/Syllables.h"

#include <algorithm>
#include <cstdio>

namespace search {
namespace {
constexpr std::uint32_t kSaturated = 0x0FFFFFFF;
constexpr std::uint32_t kCodePointFloor = 0x1000;

std::uint32_t accumulate(std::uint32_t value, std::uint32_t base, std::uint32_t digit) {
    if (value > (kSaturated - digit) / base) return kSaturated;
    return value * base + digit;
}
}  // namespace

bool PolyphoneList::loadFile(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    char chunk[kChunkSize];
    for (;;) {
        size_t n = std::fread(chunk, 1, kChunkSize, file);
        bool full = n == kChunkSize;
        feed(chunk, n, !full);
        if (!full) break;
    }
    std::fclose(file);
    return true;
}

void PolyphoneList::feed(const char* bytes, size_t length, bool last) {
    for (size_t i = 0; i < length; ++i) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b >= '0' && b <= '9') {
            hex_ = accumulate(hex_, 16, b - '0');
            decimal_ = accumulate(decimal_, 10, b - '0');
        } else if (b >= 'A' && b <= 'Z') {
            hex_ = accumulate(hex_, 16, b - 'A' + 10);
            decimal_ = 0;
        } else {
            endToken();
        }
    }
    if (last) {
        endToken();
        openEntry_ = -1;
    }
}

void PolyphoneList::endToken() {
    if (hex_ > kCodePointFloor) {
        openEntry_ = -1;
        // A value beyond 16 bits names no character we could hold; its
        // indices are ignored like those of a repeated code point.
        if (hex_ <= 0xFFFF) {
            char16_t cp = static_cast<char16_t>(hex_);
            auto place = std::lower_bound(entries_.begin(), entries_.end(), cp,
                                          [](const Entry& e, char16_t c) { return e.codePoint < c; });
            if (place == entries_.end() || place->codePoint != cp) {
                place = entries_.insert(place, Entry{cp, {}});
                openEntry_ = place - entries_.begin();
            }
        }
    } else if (decimal_ != 0 && openEntry_ >= 0) {
        auto& readings = entries_[static_cast<size_t>(openEntry_)].readings;
        if (decimal_ < static_cast<std::uint32_t>(kSyllableCount) && readings.size() < kMaxReadings)
            readings.push_back(static_cast<std::uint16_t>(decimal_));
    }
    hex_ = 0;
    decimal_ = 0;
}

const PolyphoneList::Entry* PolyphoneList::find(char16_t codePoint) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), codePoint,
                               [](const Entry& e, char16_t c) { return e.codePoint < c; });
    if (it == entries_.end() || it->codePoint != codePoint) return nullptr;
    return &*it;
}

void PolyphoneList::clear() {
    entries_.clear();
    hex_ = decimal_ = 0;
    openEntry_ = -1;
}

}  // namespace search
