// Looks for bytes eight at a time: the reader goes over every byte of a
// message's head, so it takes them a machine word at a time and looks
// closer only at a word that holds a byte it is after.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace sip_byte_scan {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHigh = 0x8080808080808080ULL;

inline std::uint64_t word_at(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Non-zero when some byte of `w` is 0.
inline std::uint64_t has_zero(std::uint64_t w) {
    return (w - kOnes) & ~w & kHigh;
}

// Non-zero when some byte of `w` is `c`.
inline std::uint64_t has_byte(std::uint64_t w, unsigned char c) {
    return has_zero(w ^ (kOnes * c));
}

// Non-zero when some byte of `w` is below `n` (n at most 128).
inline std::uint64_t has_below(std::uint64_t w, unsigned char n) {
    return (w - kOnes * n) & ~w & kHigh;
}

// Offset of the first CR or LF in p[0, n), or n.
inline size_t line_end(const char* p, size_t n) {
    size_t i = 0;
    while (i + 8 <= n) {
        const std::uint64_t w = word_at(p + i);
        if (has_byte(w, '\r') | has_byte(w, '\n')) break;
        i += 8;
    }
    while (i < n && p[i] != '\r' && p[i] != '\n') ++i;
    return i;
}

}  // namespace sip_byte_scan
