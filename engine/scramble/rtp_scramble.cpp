#include "engine/scramble/rtp_scramble.h"

#include "engine/base/pj_errno.h"
#include "engine/base/pj_log.h"

namespace {

const char* const kSender = "stream";

}  // namespace

std::uint8_t rf4_key_from_call_id(const pj_str_t* call_id) {
    if (!call_id || !call_id->ptr || call_id->slen <= 0) return 0;
    return static_cast<std::uint8_t>(call_id->ptr[0]);
}

pj_status_t rtp_scramble(std::uint8_t key, const void* packet, std::size_t n, void* out, std::size_t out_size,
                         std::size_t* out_len) {
    PJ_ASSERT_RETURN(packet && out && out_len && n >= 1, PJ_EINVAL);
    if (n > RTP_SCRAMBLE_MAX_PACKET) {
        PJ_LOG(2, (kSender, "rtp pkt too long to encrypt: %d", static_cast<int>(n)));
        return PJ_ETOOBIG;
    }
    if (out_size < n + 1) return PJ_ETOOBIG;
    const auto* p = static_cast<const std::uint8_t*>(packet);
    auto* o = static_cast<std::uint8_t*>(out);
    // Backwards, so the packet's own buffer can take the result.
    for (std::size_t i = n - 1; i >= 1; --i) o[i + 1] = p[i] ^ key;
    o[1] = static_cast<std::uint8_t>(n);
    o[0] = 0x00;
    *out_len = n + 1;
    return PJ_SUCCESS;
}

pj_status_t rtp_unscramble(std::uint8_t key, const void* datagram, std::size_t len, void* out, std::size_t out_size,
                           std::size_t* packet_len) {
    PJ_ASSERT_RETURN(datagram && out && packet_len, PJ_EINVAL);
    *packet_len = 0;
    const auto* d = static_cast<const std::uint8_t*>(datagram);
    if (len < 1) return PJ_EIGNORED;
    if (d[0] != 0x00) {
        PJ_LOG(2, (kSender, "get one error rtp pkt: %d", d[0]));
        return PJ_EIGNORED;
    }
    if (len < 2) {
        PJ_LOG(2, (kSender, "rtp pkt without length: %d bytes", static_cast<int>(len)));
        return PJ_EIGNORED;
    }
    const std::size_t n = d[1];
    if (n + 1 > len || n > out_size) {
        PJ_LOG(2,
               (kSender, "rtp pkt length %d beyond datagram of %d bytes", static_cast<int>(n), static_cast<int>(len)));
        return PJ_EIGNORED;
    }
    auto* o = static_cast<std::uint8_t*>(out);
    // Forwards, so the datagram's own buffer can take the result.
    for (std::size_t i = 1; i < n; ++i) o[i] = d[i + 1] ^ key;
    if (n > 0) o[0] = RTP_SCRAMBLE_FIRST_BYTE;
    *packet_len = n;
    return PJ_SUCCESS;
}
