#include "engine/base/pj_errno.h"
#include "engine/scramble/rtp_scramble.h"
#include "log_capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes rtp_packet(size_t n) {
    Bytes p(n);
    p[0] = 0x80;
    p[1] = 18;  // payload type G.729
    for (size_t i = 2; i < n; ++i) p[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return p;
}

TEST(RtpScramble, KeyIsTheFirstCallIdByte) {
    pj_str_t id = pj_cstr("a84b4c76e66710@pc33.example.com");
    EXPECT_EQ(rf4_key_from_call_id(&id), 'a');
    pj_str_t empty = pj_cstr("");
    EXPECT_EQ(rf4_key_from_call_id(&empty), 0);
}

TEST(RtpScramble, PacketOf32BytesRoundTrip) {
    const std::uint8_t key = 0x5A;
    const Bytes packet = rtp_packet(32);
    Bytes wire(33);
    size_t wire_len = 0;
    ASSERT_EQ(rtp_scramble(key, packet.data(), packet.size(), wire.data(), wire.size(), &wire_len), PJ_SUCCESS);
    ASSERT_EQ(wire_len, 33u);
    EXPECT_EQ(wire[0], 0x00);
    EXPECT_EQ(wire[1], 32);
    for (size_t i = 2; i < 33; ++i) EXPECT_EQ(wire[i], packet[i - 1] ^ key) << i;

    // Receive in place, as the stream does with its buffer.
    size_t len = 0;
    ASSERT_EQ(rtp_unscramble(key, wire.data(), wire_len, wire.data(), wire.size(), &len), PJ_SUCCESS);
    EXPECT_EQ(Bytes(wire.begin(), wire.begin() + static_cast<long>(len)), packet);
}

TEST(RtpScramble, InPlaceScrambleMatchesSeparateBuffer) {
    const Bytes packet = rtp_packet(172);
    Bytes separate(173), in_place = packet;
    in_place.resize(173);
    size_t a = 0, b = 0;
    ASSERT_EQ(rtp_scramble(0x31, packet.data(), 172, separate.data(), separate.size(), &a), PJ_SUCCESS);
    ASSERT_EQ(rtp_scramble(0x31, in_place.data(), 172, in_place.data(), in_place.size(), &b), PJ_SUCCESS);
    EXPECT_EQ(separate, in_place);
}

TEST(RtpScramble, SendLimits) {
    struct Case {
        size_t n;
        size_t room;
        pj_status_t status;
    };
    const Case cases[] = {
        {255, 256, PJ_SUCCESS},
        {256, 1480, PJ_ETOOBIG},
        {32, 32, PJ_ETOOBIG},
        {1, 2, PJ_SUCCESS},
    };
    for (const auto& c : cases) {
        const Bytes packet = rtp_packet(c.n < 2 ? 2 : c.n);
        auto out = std::make_unique<std::uint8_t[]>(c.room);
        size_t len = 0;
        EXPECT_EQ(rtp_scramble(7, packet.data(), c.n, out.get(), c.room, &len), c.status) << c.n;
    }
}

TEST(RtpScramble, ReceiveTable) {
    const std::uint8_t key = 0x33;
    Bytes len5(40, 0);
    len5[1] = 5;
    Bytes len200(40, 0);
    len200[1] = 200;
    Bytes plain = rtp_packet(33);
    Bytes len_beyond_buffer(60, 0);
    len_beyond_buffer[1] = 50;

    struct Case {
        const char* name;
        Bytes datagram;
        size_t out_room;
        pj_status_t status;
        size_t packet_len;
        const char* log;
    };
    std::vector<Case> cases = {
        {"plain RTP", plain, 212, PJ_EIGNORED, 0, "get one error rtp pkt: 128"},
        {"length byte 5", len5, 212, PJ_SUCCESS, 5, nullptr},
        {"length 200 in 40 bytes", len200, 212, PJ_EIGNORED, 0, "rtp pkt length 200"},
        {"length beyond buffer", len_beyond_buffer, 32, PJ_EIGNORED, 0, "rtp pkt length 50"},
        {"one byte", Bytes(1, 0), 212, PJ_EIGNORED, 0, "rtp pkt without length"},
    };
    for (auto& c : cases) {
        LogCapture log(6);
        auto out = std::make_unique<std::uint8_t[]>(c.out_room);
        size_t len = 999;
        EXPECT_EQ(rtp_unscramble(key, c.datagram.data(), c.datagram.size(), out.get(), c.out_room, &len), c.status)
            << c.name;
        EXPECT_EQ(len, c.packet_len) << c.name;
        if (c.log)
            EXPECT_NE(log.joined().find(c.log), std::string::npos) << c.name << ": " << log.joined();
        else
            EXPECT_TRUE(log.lines().empty()) << c.name;
    }
}

}  // namespace
