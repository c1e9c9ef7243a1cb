#include <gtest/gtest.h>

#include <vector>

#include "engine/media/rtcp_packet.h"
#include "engine/media/rtp_packet.h"
#include "engine/media/rtp_receive_stats.h"

using namespace media;

TEST(RtpPacket, HeaderRoundTripsAndSenderAdvances) {
    RtpSender sender(0x11223344, 65535, 0xfffffff0u);
    std::uint8_t buf[12];
    RtpHeader first = sender.next(18, true, 160);
    rtp_write_header(first, buf);
    EXPECT_EQ(buf[0], 0x80);
    EXPECT_EQ(buf[1], 0x80 | 18);
    RtpPacketView v;
    ASSERT_TRUE(rtp_parse_packet(buf, sizeof buf, &v));
    EXPECT_EQ(v.header.seq, 65535);
    EXPECT_EQ(v.header.timestamp, 0xfffffff0u);
    EXPECT_EQ(v.header.ssrc, 0x11223344u);
    EXPECT_TRUE(v.header.marker);
    EXPECT_EQ(v.payload_len, 0u);
    RtpHeader second = sender.next(18, false, 160);
    EXPECT_EQ(second.seq, 0);                  // wraps
    EXPECT_EQ(second.timestamp, 0x00000090u);  // wraps
}

TEST(RtpPacket, MalformedPacketsAreRefusedWithinBounds) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool ok;
        std::size_t payload;
    };
    const std::vector<Case> cases = {
        {"empty", {}, false, 0},
        {"11 bytes", std::vector<std::uint8_t>(11, 0x80), false, 0},
        {"version 0", {0x00, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}, false, 0},
        {"bare header", {0x80, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}, true, 0},
        {"15 CSRC beyond end", {0x8f, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 3, 4}, false, 0},
        {"one CSRC and payload", {0x81, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 3, 4, 9, 9}, true, 2},
        {"extension header cut", {0x90, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0xbe, 0xde}, false, 0},
        {"extension length too long", {0x90, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0xbe, 0xde, 0xff, 0xff}, false, 0},
        {"extension of one word", {0x90, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0xbe, 0xde, 0, 1, 1, 1, 1, 1, 7}, true, 1},
        {"padding larger than payload", {0xa0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 5, 200}, false, 0},
        {"padding zero", {0xa0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 5, 0}, false, 0},
        {"padding of two", {0xa0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 5, 6, 0, 2}, true, 2},
    };
    for (const auto& c : cases) {
        // Copy into an exact-size heap buffer so ASan sees any overread.
        std::vector<std::uint8_t> exact(c.bytes);
        RtpPacketView v;
        EXPECT_EQ(rtp_parse_packet(exact.empty() ? nullptr : exact.data(), exact.size(), &v), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(v.payload_len, c.payload) << c.what;
        }
    }
}

TEST(RtcpPacket, SenderReportWithBlockAndByeRoundTrips) {
    SenderInfo si{1, 2, 3, 4, 5};
    ReportBlock rb;
    rb.ssrc = 77;
    rb.fraction_lost = 64;
    rb.cumulative_lost = -3;
    rb.highest_seq = 0x10005;
    rb.jitter = 12;
    std::uint8_t buf[kRtcpMaxPacket];
    const std::size_t n = rtcp_build_compound(buf, sizeof buf, 0xabcdef01, &si, &rb, "user@host", true);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(n % 4, 0u);
    EXPECT_EQ(buf[0] & 0xc0, 0x80);  // plain RTCP: version 2 in the first byte
    EXPECT_EQ(buf[1], kRtcpSR);
    RtcpParsed p;
    ASSERT_TRUE(rtcp_parse_compound(buf, n, &p));
    EXPECT_TRUE(p.has_sr);
    EXPECT_TRUE(p.has_bye);
    EXPECT_EQ(p.ssrc, 0xabcdef01u);
    EXPECT_EQ(p.sender.packet_count, 4u);
    ASSERT_TRUE(p.has_block);
    EXPECT_EQ(p.block.cumulative_lost, -3);
    EXPECT_EQ(p.block.highest_seq, 0x10005u);
    EXPECT_EQ(p.block.fraction_lost, 64);

    // A cut inside any packet is refused (none read past the end); a cut
    // between packets leaves a shorter valid compound.
    const std::size_t report_end = 8 + 20 + 24, bye_start = n - 8;
    for (std::size_t cut = 0; cut < n; ++cut) {
        std::vector<std::uint8_t> part(buf, buf + cut);
        RtcpParsed q;
        const bool at_boundary = cut == report_end || cut == bye_start;
        EXPECT_EQ(rtcp_parse_compound(part.empty() ? nullptr : part.data(), part.size(), &q), at_boundary) << cut;
    }
    EXPECT_EQ(rtcp_build_compound(buf, 20, 1, &si, &rb, "x", false), 0u);
}

TEST(RtcpPacket, GarbageIsRefused) {
    const std::vector<std::vector<std::uint8_t>> cases = {
        {0x80, kRtcpBYE, 0, 1, 0, 0, 0, 1},                     // compound must start with a report
        {0x81, kRtcpRR, 0, 1, 0, 0, 0, 1},                      // claims a block it lacks
        {0x80, kRtcpRR, 0xff, 0xff, 0, 0, 0, 1},                // length past the end
        {0x00, kRtcpRR, 0, 1, 0, 0, 0, 1},                      // version 0
        {0x80, kRtcpRR, 0, 1, 0, 0, 0, 1, 0x80, kRtcpSDES, 9},  // trailing scraps
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> exact(c);
        RtcpParsed p;
        EXPECT_FALSE(rtcp_parse_compound(exact.data(), exact.size(), &p));
    }
}

TEST(RtpReceiveStats, CountsLossReorderAndWrap) {
    RtpReceiveStats s;
    const std::uint16_t seqs[] = {65533, 65534, 0, 65535, 2, 3};  // 1 lost, one reordered across the wrap
    for (auto q : seqs) s.update(q, 0, 0, 9);
    EXPECT_EQ(s.received(), 6u);
    EXPECT_EQ(s.expected(), 7u);
    EXPECT_EQ(s.lost(), 1);
    ReportBlock b = s.make_report_block();
    EXPECT_EQ(b.highest_seq, 0x10003u);
    EXPECT_EQ(b.fraction_lost, 256 / 7);
    // Jitter from steady arrival is zero; a 160-unit wobble raises it.
    RtpReceiveStats j;
    for (std::uint32_t i = 0; i < 50; ++i)
        j.update(static_cast<std::uint16_t>(i), i * 160, 1000 + i * 160 + ((i % 2) ? 160 : 0), 1);
    EXPECT_GT(j.jitter(), 100u);
}
