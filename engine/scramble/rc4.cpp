#include "engine/scramble/rc4.h"

void rc4_init(rc4_state* st, const std::uint8_t* key, std::size_t key_len) {
    for (int k = 0; k < 256; ++k) st->s[k] = static_cast<std::uint8_t>(k);
    std::uint8_t j = 0;
    std::size_t key_pos = 0;
    for (int k = 0; k < 256; ++k) {
        const std::uint8_t key_byte = key_len ? key[key_pos] : 0;
        if (key_len && ++key_pos == key_len) key_pos = 0;
        j = static_cast<std::uint8_t>(j + st->s[k] + key_byte);
        const std::uint8_t t = st->s[k];
        st->s[k] = st->s[j];
        st->s[j] = t;
    }
    st->i = 0;
    st->j = 0;
}

void rc4_crypt(rc4_state* st, const std::uint8_t* in, std::uint8_t* out, std::size_t len) {
    std::uint8_t i = st->i, j = st->j;
    std::uint8_t* s = st->s;
    for (std::size_t n = 0; n < len; ++n) {
        i = static_cast<std::uint8_t>(i + 1);
        const std::uint8_t si = s[i];
        j = static_cast<std::uint8_t>(j + si);
        const std::uint8_t sj = s[j];
        s[i] = sj;
        s[j] = si;
        out[n] = in[n] ^ s[static_cast<std::uint8_t>(si + sj)];
    }
    st->i = i;
    st->j = j;
}

void rc4_apply(const std::uint8_t* key, std::size_t key_len, const std::uint8_t* in, std::uint8_t* out,
               std::size_t len) {
    rc4_state st;
    rc4_init(&st, key, key_len);
    rc4_crypt(&st, in, out, len);
}
