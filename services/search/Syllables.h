#pragma once
#include <cstdint>
#include <string_view>

namespace search {

// The fixed syllable table: a reading is an index into it. The order is the
// engine's own (not alphabetical) and index 393 is an empty entry; v is ü.
inline constexpr int kSyllableCount = 406;
inline constexpr int kEmptySyllable = 393;

std::string_view syllable(int index);
// Index of the syllable text, or -1 when the table does not hold it.
int syllableIndex(std::string_view text);
// Alphabetical (byte-wise) rank of each syllable; computed once per process.
int syllableRank(int index);

}  // namespace search
