// Scrambled RTP form used by both ends of every call:
//
//   byte 0: 0x00   byte 1: packet length n (low 8 bits)
//   bytes 2..n: packet bytes 1..n-1, each XORed with the key byte
//
// The packet's first byte (0x80 for what this engine sends) is not sent; the
// receiver rebuilds it as 0x80. The key byte is the first byte of the call's
// Call-ID.
//
// Buffer rule: both directions write only into the caller's buffer of
// out_size bytes and read only the given length. A packet longer than 255
// bytes cannot be described by the length byte and is refused; a received
// length byte that points beyond the datagram or beyond the output buffer
// drops the datagram. Both are logged at level 2 (sender "stream"). Nothing
// is allocated; the stream gives each channel its own buffer.
#pragma once

#include "engine/base/pj_types.h"

#include <cstddef>
#include <cstdint>

#define RTP_SCRAMBLE_MAX_PACKET 255
#define RTP_SCRAMBLE_FIRST_BYTE 0x80

// First byte of the Call-ID text; 0 for an empty Call-ID.
std::uint8_t rf4_key_from_call_id(const pj_str_t* call_id);

// Scrambles packet (n bytes, n >= 1) into out, n + 1 bytes. out may be the
// packet's own buffer when it has room for n + 1 bytes. PJ_ETOOBIG for
// packets over 255 bytes or an out_size below n + 1; nothing is written then.
pj_status_t rtp_scramble(std::uint8_t key, const void* packet, std::size_t n, void* out, std::size_t out_size,
                         std::size_t* out_len);

// Rebuilds the RTP packet from a received datagram of len bytes into out;
// out may be the datagram's own buffer. On success *packet_len is the length
// byte (the caller ignores packets shorter than an RTP header, as for plain
// RTP). A first byte other than 0, a datagram of fewer than 2 bytes, or a
// length beyond the datagram or out_size drops it: PJ_EIGNORED and nothing is
// written.
pj_status_t rtp_unscramble(std::uint8_t key, const void* datagram, std::size_t len, void* out, std::size_t out_size,
                           std::size_t* packet_len);
