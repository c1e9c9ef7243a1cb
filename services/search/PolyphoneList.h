#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace search {

// Further readings of characters that have several, loaded from the text
// file "multipy_unicode.dat": an upper-case hexadecimal code point followed
// by the decimal syllable indices of all its readings.
class PolyphoneList {
public:
    static constexpr size_t kMaxReadings = 10;
    static constexpr size_t kChunkSize = 1024;

    struct Entry {
        char16_t codePoint = 0;
        std::vector<std::uint16_t> readings;
    };

    // Reads the file in chunks of kChunkSize bytes; a missing file leaves the
    // list as it is. Returns whether the file could be read.
    bool loadFile(const std::string& path);
    // Parses one chunk; a token may continue into the next chunk unless
    // `last` says no more bytes follow.
    void feed(const char* bytes, size_t length, bool last);

    const Entry* find(char16_t codePoint) const;
    const std::vector<Entry>& entries() const { return entries_; }
    void clear();

private:
    void endToken();

    std::vector<Entry> entries_;  // sorted by code point, no duplicates
    std::uint32_t hex_ = 0;
    std::uint32_t decimal_ = 0;
    long openEntry_ = -1;  // index of the record taking indices, -1 for none
};

}  // namespace search
