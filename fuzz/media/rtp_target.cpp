// RTP and RTCP as the media transport receives them, then the jitter buffer
// driven by a script of puts and gets.
//
// Input: one length byte and that many bytes of datagram, read as scrambled
// RTP, as plain RTP and as RTCP; the rest is the script, one operation per
// byte: bit 0 clear puts a frame, set plays one tick; 0xff resets. A put reads
// two bytes of sequence number and then either four bytes of time stamp (bit 1
// set) or two bytes of signed step in frames from the last put (bit 1 clear);
// bit 2 moves the time stamp half the clock ahead; bits 3..7 give the length.
#include <cstdlib>
#include <vector>

#include "engine/media/jitter_buffer.h"
#include "engine/media/playable_rtp.h"
#include "engine/media/rtcp_packet.h"
#include "engine/media/rtp_packet.h"
#include "engine/scramble/rtp_scramble.h"
#include "fuzz/FuzzTarget.h"

namespace {

constexpr std::uint32_t kSpan = 160;
constexpr std::size_t kFrameBytes = 160;
constexpr std::size_t kSlots = 25;

// What the latch is told would play is what the stream plays: the same
// source, sequence number and payload type, a payload, nothing else.
void check_playable(const media::PlayableRtp& playable, const std::uint8_t* d, std::size_t n, bool parsed,
                    const media::RtpPacketView& view) {
    media::RtpIdentity id;
    const bool plays = playable.read(d, n, &id);
    const bool stream_plays = parsed && view.header.payload_type == playable.payload_type() && view.payload_len > 0;
    if (plays != stream_plays) fuzz_fail("the latch and the stream disagree on what plays");
    if (plays && (id.ssrc != view.header.ssrc || id.seq != view.header.seq)) fuzz_fail("another source read");
}

void read_datagram(const std::uint8_t* d, std::size_t n) {
    std::vector<std::uint8_t> copy(d, d + n);  // exact size: a read past it is caught
    media::RtpPacketView view;
    const bool plain = media::rtp_parse_packet(copy.data(), copy.size(), &view);
    check_playable(media::PlayableRtp(false, 'a', 18), copy.data(), copy.size(), plain, view);
    media::RtcpParsed rtcp;
    media::rtcp_parse_compound(copy.data(), copy.size(), &rtcp);
    std::vector<std::uint8_t> rebuilt(n);
    std::size_t len = 0;
    const bool scrambled =
        n > 0 && rtp_unscramble('a', copy.data(), copy.size(), rebuilt.data(), rebuilt.size(), &len) == PJ_SUCCESS &&
        media::rtp_parse_packet(rebuilt.data(), len, &view);
    check_playable(media::PlayableRtp(true, 'a', 18), copy.data(), copy.size(), scrambled, view);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t dlen = std::min<std::size_t>(data[0], size - 1);
    read_datagram(data + 1, dlen);

    media::JitterBuffer jb(kSpan, kFrameBytes, kSlots);
    std::vector<std::uint8_t> frame(kFrameBytes + 16, 0x5a);
    std::vector<std::uint8_t> out(kFrameBytes);
    std::uint32_t last_ts = 1000;
    std::size_t pos = 1 + dlen;
    while (pos < size) {
        const std::uint8_t op = data[pos++];
        if (op == 0xff) {
            if (jb.reset() != 0) fuzz_fail("speex dropped frames it was thought to keep");
        } else if (op & 1) {
            std::size_t len = 0;
            std::uint32_t ts = 0;
            if (jb.get(out.data(), out.size(), &len, &ts) == media::JitterBuffer::FrameKind::Normal && len > out.size())
                fuzz_fail("a frame longer than its room");
        } else {
            const bool absolute = op & 2;
            const std::size_t need = absolute ? 6 : 4;
            if (size - pos < need) break;
            const std::uint16_t seq = static_cast<std::uint16_t>(data[pos] << 8 | data[pos + 1]);
            std::uint32_t ts;
            if (absolute) {
                ts = static_cast<std::uint32_t>(data[pos + 2]) << 24 | static_cast<std::uint32_t>(data[pos + 3]) << 16 |
                     static_cast<std::uint32_t>(data[pos + 4]) << 8 | data[pos + 5];
            } else {
                const auto step = static_cast<std::int16_t>(data[pos + 2] << 8 | data[pos + 3]);
                ts = last_ts +
                     static_cast<std::uint32_t>(static_cast<std::int32_t>(step) * static_cast<std::int32_t>(kSpan));
            }
            pos += need;
            last_ts = ts;
            if (op & 4) ts += 0x80000000u;
            const std::size_t len = (op >> 3) * 6u;  // 0..186: some over the frame size
            jb.put(seq, ts, frame.data(), len);
        }
        if (jb.stored() > kSlots) fuzz_fail("more frames stored than slots");
    }
    if (jb.reset() != 0) fuzz_fail("speex dropped frames it was thought to keep");
    return 0;
}
