#include "engine/scramble/rc4.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> from_hex(const std::string& hex) {
    std::vector<std::uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

TEST(Rc4, PublishedVectors) {
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher_hex;
    };
    const Case cases[] = {
        {"Key", "Plaintext", "BBF316E8D940AF0AD3"},
        {"Wiki", "pedia", "1021BF0420"},
        {"Secret", "Attack at dawn", "45A01F645FC35B383552544B9BF5"},
    };
    for (const auto& c : cases) {
        const size_t n = std::strlen(c.plain);
        std::vector<std::uint8_t> out(n);
        rc4_apply(reinterpret_cast<const std::uint8_t*>(c.key), std::strlen(c.key),
                  reinterpret_cast<const std::uint8_t*>(c.plain), out.data(), n);
        EXPECT_EQ(out, from_hex(c.cipher_hex)) << c.key;

        // Deciphering in place restores the text.
        rc4_apply(reinterpret_cast<const std::uint8_t*>(c.key), std::strlen(c.key), out.data(), out.data(), n);
        EXPECT_EQ(std::string(out.begin(), out.end()), c.plain);
    }
}

TEST(Rc4, EmptyKeyIsUsableAndStable) {
    const std::uint8_t text[] = "REGISTER sip:x SIP/2.0";
    std::uint8_t a[sizeof(text)], b[sizeof(text)];
    rc4_apply(nullptr, 0, text, a, sizeof(text));
    rc4_apply(nullptr, 0, text, b, sizeof(text));
    EXPECT_EQ(std::memcmp(a, b, sizeof(text)), 0);
    EXPECT_NE(std::memcmp(a, text, sizeof(text)), 0);
    // Same as an explicit single zero byte of key.
    const std::uint8_t zero = 0;
    rc4_apply(&zero, 1, text, b, sizeof(text));
    EXPECT_EQ(std::memcmp(a, b, sizeof(text)), 0);
}

}  // namespace
