// The "KS" frame that carries every SIP datagram of a scrambling UDP
// transport: header, the sender's SIP user name, then the SIP text enciphered
// with RC4 under the account password (each datagram from the start of the
// keystream).
//
//   0  'K'  1 'S'  2..3 0x0000  4..5 0x0001 (big-endian)
//   6..7 L + M + 2 (big-endian)  8 0x00  9 L  10.. phone (L bytes)  10+L.. cipher (M bytes)
//
// Buffer rule: nothing here allocates and nothing writes past the storage the
// caller names. The sending side builds the frame in a caller-given buffer of
// out_size bytes; a message whose frame would not fit (or would exceed the
// largest UDP datagram, KS_MAX_DATAGRAM) is refused with PJ_ETOOBIG and never
// truncated, so callers should size the buffer KS_MAX_DATAGRAM bytes. The
// receiving side deciphers in place: the SIP text is written at the start of
// the datagram's own buffer and is always shorter than the datagram, so any
// received frame fits.
//
// Threads: a ks_scramble_config is written once by ks_scramble_set and then
// only read; wrapping and unwrapping keep their cipher state on the stack, so
// sends and receives may run at the same time as long as each uses its own
// buffer.
#pragma once

#include "engine/base/pj_types.h"
#include "engine/scramble/rc4.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

#define KS_FRAME_HEADER_SIZE 10
#define KS_MAX_PHONE_LEN 50       // longest phone the setter accepts
#define KS_MAX_PASSWORD_LEN 48    // longest password the setter accepts
#define KS_RECV_MAX_PHONE_LEN 49  // longest phone a received frame may name
#define KS_MIN_SIP_DATAGRAM 33    // shorter datagrams are not SIP at all
#define KS_MAX_DATAGRAM 65535

struct ks_scramble_config {
    // Read with acquire: phone and key are in place before it shows on.
    std::atomic<int> enabled{0};
    char phone[KS_MAX_PHONE_LEN + 1] = {};
    std::size_t phone_len = 0;
    std::size_t password_len = 0;
    // Key schedule of the password, made once; each datagram starts from a
    // copy, which is the same as scheduling the key afresh.
    rc4_state key_schedule{};
};

// The transport's scramble setter. Phones over 50 characters or passwords of
// 49 or more are refused with a log line and the state is left unchanged
// (returns PJ_FALSE). Never logs the password.
pj_bool_t ks_scramble_set(ks_scramble_config* cfg, int on, const char* phone, const char* password);

// Builds the frame for msg (msg_len bytes) in out. On success *frame_len is
// msg_len + phone_len + 10. PJ_ETOOBIG when it would not fit in out_size or in
// one datagram. out must not overlap msg.
pj_status_t ks_frame_wrap(const ks_scramble_config* cfg, const void* msg, std::size_t msg_len, void* out,
                          std::size_t out_size, std::size_t* frame_len);

enum ks_unwrap_result {
    KS_UNWRAP_IGNORE = 0,     // 32 bytes or less: drop the datagram
    KS_UNWRAP_PLAIN,          // scrambling off: pass on unchanged
    KS_UNWRAP_BAD_MAGIC,      // not "KS": logged, pass on unchanged
    KS_UNWRAP_BAD_PHONE_LEN,  // byte 9 is 0 or above 49: logged, pass on unchanged
    KS_UNWRAP_BAD_LENGTH,     // shorter than its header: logged, pass on unchanged
    KS_UNWRAP_OK,             // deciphered in place: pass on *pkt_len bytes
};

// The receive checks for one datagram of len bytes in buf. *pkt_len receives
// the length to hand to the SIP parser (len itself unless KS_UNWRAP_OK).
ks_unwrap_result ks_frame_unwrap(const ks_scramble_config* cfg, std::uint8_t* buf, std::size_t len,
                                 std::size_t* pkt_len);
