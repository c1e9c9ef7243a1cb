// The service side of the "KS" datagram form, written on its own so that a
// fault in the phone's framing code cannot hide behind the same fault here.
//
//   "KS" 00 00 | 00 01 | len16 = phone + text + 2 | 00 | phone length | phone | RC4(text)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sipservice {

struct KsDatagram {
    std::string phone;
    std::vector<std::uint8_t> cipher;  // still enciphered
};

// RC4 over data under key, from a fresh key schedule.
std::vector<std::uint8_t> ksRc4(const std::string& key, const std::uint8_t* data, std::size_t len);

// Builds the frame around text enciphered under password.
std::vector<std::uint8_t> ksEncode(const std::string& phone, const std::string& password, const std::string& text);

// Splits a datagram that starts with "KS" and whose lengths agree with its
// size; nothing for anything else.
std::optional<KsDatagram> ksSplit(const std::uint8_t* data, std::size_t len);

}  // namespace sipservice
