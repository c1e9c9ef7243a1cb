#include "engine/scramble/ks_frame.h"

#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"

#include <cstring>

namespace {

const char* const kSender = "sip_transport_udp";

}  // namespace

pj_bool_t ks_scramble_set(ks_scramble_config* cfg, int on, const char* phone, const char* password) {
    PJ_ASSERT_RETURN(cfg, PJ_FALSE);
    const std::size_t phone_len = phone ? std::strlen(phone) : 0;
    const std::size_t password_len = password ? std::strlen(password) : 0;
    if (phone_len > KS_MAX_PHONE_LEN || password_len > KS_MAX_PASSWORD_LEN) {
        PJ_LOG(2, (kSender, "phonenum len is %d, password len is %d", static_cast<int>(phone_len),
                   static_cast<int>(password_len)));
        return PJ_FALSE;
    }
    // Switch off first so a concurrent datagram never sees half a state.
    cfg->enabled.store(0, std::memory_order_release);
    if (phone_len) std::memcpy(cfg->phone, phone, phone_len);
    cfg->phone[phone_len] = '\0';
    cfg->phone_len = phone_len;
    cfg->password_len = password_len;
    rc4_init(&cfg->key_schedule, reinterpret_cast<const std::uint8_t*>(password ? password : ""), password_len);
    cfg->enabled.store(on, std::memory_order_release);
    // The password is a secret: only its presence is shown.
    PJ_LOG(4, (kSender, "udp transport use encrypt %d name: %s pwd: %s", on, cfg->phone, password_len ? "******" : ""));
    return PJ_TRUE;
}

pj_status_t ks_frame_wrap(const ks_scramble_config* cfg, const void* msg, std::size_t msg_len, void* out,
                          std::size_t out_size, std::size_t* frame_len) {
    PJ_ASSERT_RETURN(cfg && (msg || msg_len == 0) && out && frame_len, PJ_EINVAL);
    const std::size_t L = cfg->phone_len;
    const std::size_t total = msg_len + L + KS_FRAME_HEADER_SIZE;
    if (msg_len > KS_MAX_DATAGRAM || total > out_size || total > KS_MAX_DATAGRAM) return PJ_ETOOBIG;

    auto* p = static_cast<std::uint8_t*>(out);
    const std::size_t field = (L + msg_len + 2) & 0xFFFF;
    p[0] = 'K';
    p[1] = 'S';
    p[2] = 0;
    p[3] = 0;
    p[4] = 0x00;
    p[5] = 0x01;
    p[6] = static_cast<std::uint8_t>(field >> 8);
    p[7] = static_cast<std::uint8_t>(field & 0xFF);
    p[8] = 0;
    p[9] = static_cast<std::uint8_t>(L);
    if (L) std::memcpy(p + KS_FRAME_HEADER_SIZE, cfg->phone, L);

    rc4_state st = cfg->key_schedule;
    rc4_crypt(&st, static_cast<const std::uint8_t*>(msg), p + KS_FRAME_HEADER_SIZE + L, msg_len);
    *frame_len = total;
    return PJ_SUCCESS;
}

ks_unwrap_result ks_frame_unwrap(const ks_scramble_config* cfg, std::uint8_t* buf, std::size_t len,
                                 std::size_t* pkt_len) {
    *pkt_len = len;
    if (len < KS_MIN_SIP_DATAGRAM) return KS_UNWRAP_IGNORE;
    if (!cfg || !cfg->enabled.load(std::memory_order_acquire)) return KS_UNWRAP_PLAIN;
    if (buf[0] != 'K' || buf[1] != 'S') {
        PJ_LOG(2, (kSender, "check verify error: %02x : %02x", buf[0], buf[1]));
        return KS_UNWRAP_BAD_MAGIC;
    }
    const std::size_t L = buf[9];
    if (L == 0 || L > KS_RECV_MAX_PHONE_LEN) {
        PJ_LOG(2, (kSender, "error phonenum length is %02x", static_cast<unsigned>(L)));
        return KS_UNWRAP_BAD_PHONE_LEN;
    }
    if (len < L + KS_FRAME_HEADER_SIZE) {
        PJ_LOG(2, (kSender, "data is error "));
        return KS_UNWRAP_BAD_LENGTH;
    }
    const std::size_t m = len - L - KS_FRAME_HEADER_SIZE;
    rc4_state st = cfg->key_schedule;
    // Forward, in place: each byte is written before or at the place it was read.
    rc4_crypt(&st, buf + KS_FRAME_HEADER_SIZE + L, buf, m);
    *pkt_len = m;
    return KS_UNWRAP_OK;
}
