// RC4 (ARC4) stream cipher: key schedule over 256 bytes with the key repeated,
// keystream from its first byte, nothing discarded.
#pragma once

#include <cstddef>
#include <cstdint>

struct rc4_state {
    std::uint8_t s[256];
    std::uint8_t i;
    std::uint8_t j;
};

// Key schedule. An empty key behaves like a key of zero bytes (the schedule
// would otherwise divide by the key length).
void rc4_init(rc4_state* st, const std::uint8_t* key, std::size_t key_len);
// XORs len bytes of keystream over in into out; in and out may be the same
// buffer, or out may start before in (forward copy).
void rc4_crypt(rc4_state* st, const std::uint8_t* in, std::uint8_t* out, std::size_t len);
// Fresh schedule under key, then one pass over the data.
void rc4_apply(const std::uint8_t* key, std::size_t key_len, const std::uint8_t* in, std::uint8_t* out,
               std::size_t len);
