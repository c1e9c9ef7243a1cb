#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/pj_clock.h"
#include "engine/base/pj_log.h"
#include "engine/codec/g711.h"
#include "engine/codec/g729a.h"
#include "engine/codec/pjmedia_codec_mgr.h"
#include "engine/media/conference_bridge.h"
#include "engine/media/pjmedia_stream.h"
#include "engine/media/rtcp_packet.h"
#include "engine/media/rtp_packet.h"
#include "engine/media/test_sound_device.h"
#include "engine/scramble/rtp_scramble.h"
#include "raw_socket.h"
#include "signal_helpers.h"

using namespace media;

namespace {

const char* kCallId = "a84b4c76e66710@10.0.0.1";  // key byte 'a' = 0x61

pjmedia_codec_info codec_info(unsigned pt, const char* name) {
    pjmedia_codec_info ci{};
    ci.type = PJMEDIA_TYPE_AUDIO;
    ci.pt = pt;
    ci.encoding_name = pj_cstr(name);
    ci.clock_rate = 8000;
    ci.channel_cnt = 1;
    return ci;
}

struct Endpoint {
    pjmedia_endpt* endpt = nullptr;
    Endpoint() {
        pjmedia_endpt_create(&endpt);
        pjmedia_codec_g711_init(endpt);
        pjmedia_codec_g729a_init(endpt, 20);
    }
    ~Endpoint() { pjmedia_endpt_destroy(endpt); }
};

// One side of a call: transport, stream, bridge with a test sound device.
struct Leg {
    std::unique_ptr<UdpMediaTransport> tp;
    std::unique_ptr<ConferenceBridge> bridge;
    TestSoundDevice* device = nullptr;
    pjmedia_stream* stream = nullptr;
    int slot = -1;

    Leg() {
        EXPECT_EQ(UdpMediaTransport::create("127.0.0.1", 0, &tp), PJ_SUCCESS);
        ConferenceBridge::Config cfg;  // 16 kHz: the 8 kHz codecs are resampled
        bridge = std::make_unique<ConferenceBridge>(cfg, [this] {
            auto d = std::make_unique<TestSoundDevice>();
            device = d.get();
            return d;
        });
    }
    Leg(Endpoint& ep, const pjmedia_codec_info& ci, std::uint16_t remote_rtp, int scramble, const char* call_id,
        std::uint16_t remote_rtcp = 0)
        : Leg() {
        open(ep, ci, remote_rtp, scramble, call_id, remote_rtcp);
    }
    void open(Endpoint& ep, const pjmedia_codec_info& ci, std::uint16_t remote_rtp, int scramble, const char* call_id,
              std::uint16_t remote_rtcp = 0) {
        pjmedia_stream_info si;
        pjmedia_stream_info_default(&si);
        std::strcpy(si.rem_addr, "127.0.0.1");
        si.rem_port = remote_rtp;
        si.rem_rtcp_port = remote_rtcp;
        si.fmt = ci;
        si.tx_pt = ci.pt;
        si.call_id = pj_cstr(call_id);
        EXPECT_EQ(pjmedia_stream_create(ep.endpt, nullptr, &si, tp.get(), nullptr, scramble, &stream), PJ_SUCCESS);
        pjmedia_stream_start(stream);
        slot = bridge->add_port(pjmedia_stream_get_port(stream));
        EXPECT_GT(slot, 0);
    }
    ~Leg() {
        bridge.reset();
        if (stream) pjmedia_stream_destroy(stream);
    }
    pjmedia_stream_stat stat() const {
        pjmedia_stream_stat s;
        pjmedia_stream_get_stat(stream, &s);
        return s;
    }
};

std::vector<std::string>* g_log = nullptr;
void capture_log(int, const char* line, int len) {
    if (g_log) g_log->emplace_back(line, static_cast<std::size_t>(len));
}

struct LogCapture {
    std::vector<std::string> lines;
    int old_level;
    LogCapture(int level) {
        g_log = &lines;
        old_level = pj_log_get_level();
        pj_log_set_level(level);
        pj_log_set_log_func(&capture_log);
    }
    ~LogCapture() {
        pj_log_set_log_func(nullptr);
        pj_log_set_level(old_level);
        g_log = nullptr;
    }
    bool has(const std::string& text) const {
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

}  // namespace

TEST(Stream, ToneCrossesTwoScrambledStreamsOnLoopback) {
    struct Case {
        const char* name;
        pjmedia_codec_info ci;
        int scramble;
    };
    const std::vector<Case> cases = {
        {"G.729A scrambled", codec_info(18, "g729a"), 1},
        {"G.711 scrambled", codec_info(0, "PCMU"), 1},
        {"G.711 plain", codec_info(8, "PCMA"), 0},
    };
    for (const auto& c : cases) {
        Endpoint ep;
        Leg a, b;
        a.open(ep, c.ci, b.tp->rtp_port(), c.scramble, kCallId);
        b.open(ep, c.ci, a.tp->rtp_port(), c.scramble, kCallId);

        ASSERT_TRUE(a.bridge->connect(0, a.slot));  // A's microphone into the call
        ASSERT_TRUE(b.bridge->connect(b.slot, 0));  // the call into B's speaker
        a.device->set_capture_signal([](std::int16_t* s, unsigned n, std::uint64_t first) {
            media_test::sine(s, n, first, 1000, 16000, 10000);
        });
        for (int i = 0; i < 100; ++i) {
            a.device->tick(1);
            ASSERT_EQ(b.tp->poll_once(2000), 1) << c.name << " tick " << i;
            b.device->tick(1);
        }
        const auto played = b.device->take_played();
        ASSERT_EQ(played.size(), 100u * 320);
        const std::int16_t* tail = played.data() + 320 * 40;
        const std::size_t n = 320 * 50;
        const double tone = media_test::goertzel_power(tail, n, 1000, 16000);
        EXPECT_GT(tone, 30 * media_test::goertzel_power(tail, n, 1500, 16000)) << c.name;
        EXPECT_GT(tone, 30 * media_test::goertzel_power(tail, n, 600, 16000)) << c.name;
        EXPECT_GT(media_test::rms(tail, n), 2000) << c.name;
        const auto sb = b.stat();
        EXPECT_EQ(sb.rx_packets, 100u) << c.name;
        EXPECT_EQ(sb.rx_dropped, 0u) << c.name;
        EXPECT_EQ(a.stat().tx_packets, 100u) << c.name;
    }
}

TEST(Stream, RtpGoesScrambledAndRtcpPlainOnTheWire) {
    struct ManualClock {
        ManualClock() { pj_clock_set_manual(true); }
        ~ManualClock() { pj_clock_set_manual(false); }
    } clock;
    Endpoint ep;
    RawSocket rtp_sniffer, rtcp_sniffer;
    LogCapture log(2);
    Leg a(ep, codec_info(18, "g729a"), rtp_sniffer.port, 1, kCallId, rtcp_sniffer.port);
    EXPECT_TRUE(log.has("stream encrypt:61 isencrypt: 1"));
    a.bridge->connect(0, a.slot);
    a.device->set_capture_signal(
        [](std::int16_t* s, unsigned n, std::uint64_t first) { media_test::sine(s, n, first, 1000, 16000, 8000); });
    a.device->tick(1);
    const auto d = rtp_sniffer.receive();
    // G.729A, 20 ms: a 32-byte RTP packet goes out as 33 bytes.
    ASSERT_EQ(d.size(), 33u);
    EXPECT_EQ(d[0], 0x00);
    EXPECT_EQ(d[1], 32);
    std::uint8_t rebuilt[32];
    rebuilt[0] = 0x80;
    for (int i = 1; i < 32; ++i) rebuilt[i] = d[i + 1] ^ 0x61;
    RtpPacketView v;
    ASSERT_TRUE(rtp_parse_packet(rebuilt, sizeof rebuilt, &v));
    EXPECT_EQ(v.header.payload_type, 18);
    EXPECT_TRUE(v.header.marker);
    EXPECT_EQ(v.payload_len, 20u);
    a.device->tick(1);
    const auto d2 = rtp_sniffer.receive();
    ASSERT_EQ(d2.size(), 33u);
    RtpPacketView v2;
    rebuilt[0] = 0x80;
    for (int i = 1; i < 32; ++i) rebuilt[i] = d2[i + 1] ^ 0x61;
    ASSERT_TRUE(rtp_parse_packet(rebuilt, sizeof rebuilt, &v2));
    EXPECT_EQ(static_cast<std::uint16_t>(v2.header.seq - v.header.seq), 1);
    EXPECT_EQ(v2.header.timestamp - v.header.timestamp, 160u);

    // A report every five seconds, and the BYE at the end: all plain RTCP.
    a.device->tick(1);
    pj_clock_advance(4990);
    a.device->tick(1);
    pj_clock_advance(10);
    a.device->tick(1);  // 5 s since the first frame: a sender report
    for (int i = 0; i < 3; ++i) rtp_sniffer.receive();
    auto r = rtcp_sniffer.receive();
    RtcpParsed p;
    ASSERT_TRUE(rtcp_parse_compound(r.data(), r.size(), &p));
    EXPECT_TRUE(p.has_sr);
    EXPECT_FALSE(p.has_bye);
    EXPECT_EQ(p.sender.packet_count, 4u);
    pjmedia_stream_stat st;
    pjmedia_stream_get_stat(a.stream, &st);
    EXPECT_EQ(st.rtcp_tx, 1u);
    a.bridge.reset();
    pjmedia_stream_destroy(a.stream);
    a.stream = nullptr;
    r = rtcp_sniffer.receive();
    ASSERT_TRUE(rtcp_parse_compound(r.data(), r.size(), &p));
    EXPECT_TRUE(p.has_bye);
}

TEST(Stream, BadDatagramsAreDroppedAndGoodOnesPass) {
    Endpoint ep;
    RawSocket peer;
    LogCapture log(2);
    // The peer sends its reports from its one socket too, as its SDP says.
    Leg b(ep, codec_info(18, "g729a"), peer.port, 1, kCallId, peer.port);
    const std::uint8_t key = 0x61;
    // A valid RTP packet of 32 bytes (G.729A) and its scrambled form.
    auto rtp_packet = [](std::uint8_t pt, std::uint16_t seq) {
        std::vector<std::uint8_t> p(32, 0x11);
        RtpHeader h;
        h.payload_type = pt;
        h.seq = seq;
        h.timestamp = seq * 160u;
        h.ssrc = 77;
        rtp_write_header(h, p.data());
        return p;
    };
    auto scrambled = [&](const std::vector<std::uint8_t>& p) {
        std::vector<std::uint8_t> out(p.size() + 1);
        std::size_t n = 0;
        rtp_scramble(key, p.data(), p.size(), out.data(), out.size(), &n);
        out.resize(n);
        return out;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> datagram;
        bool accepted;
        const char* log;
    };
    std::vector<std::uint8_t> long_claim = scrambled(rtp_packet(18, 3));
    long_claim[1] = 200;  // claims more than the datagram holds
    std::vector<std::uint8_t> wrong_key = rtp_packet(18, 4);
    {
        std::vector<std::uint8_t> out(33);
        std::size_t n = 0;
        rtp_scramble(0x62, wrong_key.data(), wrong_key.size(), out.data(), out.size(), &n);
        wrong_key = out;
    }
    const std::vector<Case> cases = {
        {"plain RTP while scrambling", rtp_packet(18, 1), false, "get one error rtp pkt: 128"},
        {"length byte 5", {0x00, 5, 1, 2, 3, 4, 5}, false, nullptr},
        {"length beyond datagram", long_claim, false, nullptr},
        {"one byte", {0x00}, false, nullptr},
        {"two bytes", {0x00, 0x00}, false, nullptr},
        {"wrong payload type", scrambled(rtp_packet(0, 5)), false, nullptr},
        {"wrong key byte", wrong_key, false, nullptr},
        {"good packet", scrambled(rtp_packet(18, 6)), true, nullptr},
        {"all 0xff, 1400 bytes", std::vector<std::uint8_t>(1400, 0xff), false, nullptr},
        {"zeros, 1400 bytes", std::vector<std::uint8_t>(1400, 0x00), false, nullptr},
    };
    for (const auto& c : cases) {
        const auto before = b.stat();
        peer.send_to(b.tp->rtp_port(), c.datagram);
        b.tp->poll_once(2000);
        const auto after = b.stat();
        EXPECT_EQ(after.rx_packets - before.rx_packets, c.accepted ? 1u : 0u) << c.what;
        if (c.log) {
            EXPECT_TRUE(log.has(c.log)) << c.what;
        }
    }
    // Garbage on the RTCP port is ignored too; a valid report sent last shows
    // that everything before it has been handled.
    const auto before = b.stat();
    for (const auto& g :
         std::vector<std::vector<std::uint8_t>>{{0x80}, {0x80, 201, 0xff, 0xff}, std::vector<std::uint8_t>(600, 0x81)})
        peer.send_to(b.tp->rtcp_port(), g);
    std::uint8_t rr[kRtcpMaxPacket];
    const std::size_t rr_len = rtcp_build_compound(rr, sizeof rr, 5, nullptr, nullptr, "peer", false);
    peer.send_to(b.tp->rtcp_port(), std::vector<std::uint8_t>(rr, rr + rr_len));
    for (int i = 0; i < 10 && b.stat().rtcp_rx == before.rtcp_rx; ++i) b.tp->poll_once(2000);
    EXPECT_EQ(b.stat().rtcp_rx, before.rtcp_rx + 1);
}

TEST(Stream, LossIsConcealedOnlyWhenThePlcSettingIsOn) {
    for (unsigned plc : {0u, 1u}) {
        Endpoint ep;
        RawSocket relay;  // A sends here; the test forwards to B or drops
        Leg a, b;
        a.open(ep, codec_info(18, "g729a"), relay.port, 1, kCallId);
        pjmedia_codec_info ci = codec_info(18, "g729a");
        pjmedia_codec_param param{};
        ASSERT_EQ(pjmedia_codec_mgr_get_default_param(pjmedia_endpt_get_codec_mgr(ep.endpt), &ci, &param), PJ_SUCCESS);
        EXPECT_EQ(param.setting.plc, 0u);  // off by default
        param.setting.plc = plc;
        pjmedia_stream_info si;
        pjmedia_stream_info_default(&si);
        std::strcpy(si.rem_addr, "127.0.0.1");
        si.rem_port = relay.port;  // B's peer is the relay: A's audio reaches it from there
        si.fmt = ci;
        si.tx_pt = 18;
        si.param = &param;
        si.call_id = pj_cstr(kCallId);
        ASSERT_EQ(pjmedia_stream_create(ep.endpt, nullptr, &si, b.tp.get(), nullptr, 1, &b.stream), PJ_SUCCESS);
        pjmedia_stream_start(b.stream);
        b.slot = b.bridge->add_port(pjmedia_stream_get_port(b.stream));
        a.bridge->connect(0, a.slot);
        b.bridge->connect(b.slot, 0);
        a.device->set_capture_signal(
            [](std::int16_t* s, unsigned n, std::uint64_t first) { media_test::sine(s, n, first, 500, 16000, 8000); });
        unsigned dropped = 0;
        for (int i = 0; i < 60; ++i) {
            a.device->tick(1);
            const auto d = relay.receive();
            ASSERT_FALSE(d.empty());
            if (i > 10 && i % 10 == 5) {
                ++dropped;  // lost on the way
            } else {
                relay.send_to(b.tp->rtp_port(), d);
                ASSERT_EQ(b.tp->poll_once(2000), 1);
            }
            b.device->tick(1);
        }
        const auto st = b.stat();
        EXPECT_EQ(st.rx_packets, 60u - dropped);
        EXPECT_GE(st.rx_frames_lost, dropped) << "plc " << plc;
        if (plc)
            EXPECT_GE(st.rx_frames_recovered, dropped);
        else
            EXPECT_EQ(st.rx_frames_recovered, 0u);
    }
}

TEST(Stream, RandomDatagramsNeverBreakTheStream) {
    Endpoint ep;
    RawSocket peer;
    Leg b(ep, codec_info(0, "PCMU"), peer.port, 1, kCallId, peer.port);  // RTCP from the peer's one socket too
    b.bridge->connect(b.slot, 0);
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int i = 0; i < 300; ++i) {
        std::vector<std::uint8_t> d(next() % 1500);
        for (auto& byte : d) byte = static_cast<std::uint8_t>(next());
        if (i % 3 == 0 && d.size() > 2) {
            d[0] = 0;  // looks scrambled: exercises the length byte and the rebuilt header
            d[1] = static_cast<std::uint8_t>(next());
        }
        peer.send_to(b.tp->rtp_port(), d);
        peer.send_to(b.tp->rtcp_port(), d);
        b.tp->poll_once(2000);
        if (i % 10 == 0) b.device->tick(1);
    }
    // A well-formed packet afterwards is still taken.
    std::vector<std::uint8_t> p(12 + 160, 0xd5);
    RtpHeader h;
    h.payload_type = 0;
    h.seq = 40000;
    h.timestamp = 123456;
    h.ssrc = 5;
    rtp_write_header(h, p.data());
    std::vector<std::uint8_t> wire(p.size() + 1);
    std::size_t n = 0;
    ASSERT_EQ(rtp_scramble(static_cast<std::uint8_t>(kCallId[0]), p.data(), p.size(), wire.data(), wire.size(), &n),
              PJ_SUCCESS);
    wire.resize(n);
    const auto before = b.stat().rx_packets;
    peer.send_to(b.tp->rtp_port(), wire);
    ASSERT_EQ(b.tp->poll_once(2000), 1);
    EXPECT_EQ(b.stat().rx_packets, before + 1);
}

// The far end is played by the test: it repacks our own encoded frames.
TEST(Stream, PeerPacketsOfTwoFramesAndANewSourceArePlayed) {
    Endpoint ep;
    RawSocket sniffer, peer;
    Leg a(ep, codec_info(18, "g729a"), sniffer.port, 0, kCallId);  // source of real G.729A frames
    Leg b(ep, codec_info(18, "g729a"), peer.port, 0, kCallId);
    a.bridge->connect(0, a.slot);
    b.bridge->connect(b.slot, 0);
    a.device->set_capture_signal(
        [](std::int16_t* s, unsigned n, std::uint64_t first) { media_test::sine(s, n, first, 1000, 16000, 8000); });
    std::vector<std::vector<std::uint8_t>> frames;
    for (int i = 0; i < 80; ++i) {
        a.device->tick(1);
        auto d = sniffer.receive();
        ASSERT_EQ(d.size(), 32u);
        frames.emplace_back(d.begin() + 12, d.end());
    }
    auto packet = [](std::uint32_t ssrc, std::uint16_t seq, std::uint32_t ts, const std::vector<std::uint8_t>& f1,
                     const std::vector<std::uint8_t>& f2) {
        std::vector<std::uint8_t> p(12);
        RtpHeader h;
        h.payload_type = 18;
        h.seq = seq;
        h.timestamp = ts;
        h.ssrc = ssrc;
        rtp_write_header(h, p.data());
        p.insert(p.end(), f1.begin(), f1.end());
        p.insert(p.end(), f2.begin(), f2.end());
        return p;
    };
    // 40 ms packets every other tick; after 20 packets the peer restarts
    // with a new source whose clock is far behind.
    for (int k = 0; k < 40; ++k) {
        const bool second_source = k >= 20;
        const std::uint32_t ssrc = second_source ? 2 : 1;
        const std::uint32_t ts = second_source ? 1000u + 320u * (k - 20) : 4000000000u + 320u * k;
        peer.send_to(b.tp->rtp_port(), packet(ssrc, static_cast<std::uint16_t>(k + (second_source ? 500 : 0)), ts,
                                              frames[2 * k], frames[2 * k + 1]));
        ASSERT_EQ(b.tp->poll_once(2000), 1);
        b.device->tick(2);
    }
    const auto st = b.stat();
    EXPECT_EQ(st.rx_packets, 40u);
    EXPECT_GE(st.rx_frames_played, 70u);  // both sources, nearly every frame
    const auto played = b.device->take_played();
    const std::int16_t* tail = played.data() + played.size() - 320 * 30;
    EXPECT_GT(media_test::goertzel_power(tail, 320 * 30, 1000, 16000),
              30 * media_test::goertzel_power(tail, 320 * 30, 1500, 16000));
}

// A hostile peer mixes into a call frames stamped about half the clock range
// ahead of the play point (where the jitter buffer throws frames away without
// a word). The call neither crashes nor loses its sound.
TEST(Stream, FramesHalfTheClockAheadLeaveTheCallPlaying) {
    Endpoint ep;
    RawSocket peer;
    Leg b(ep, codec_info(0, "PCMU"), peer.port, 1, kCallId);
    b.bridge->connect(b.slot, 0);
    const std::uint8_t key = static_cast<std::uint8_t>(kCallId[0]);
    auto send = [&](std::uint16_t seq, std::uint32_t ts) {
        std::vector<std::uint8_t> p(12 + 160, 0xd5);
        RtpHeader h;
        h.payload_type = 0;
        h.seq = seq;
        h.timestamp = ts;
        h.ssrc = 99;
        rtp_write_header(h, p.data());
        std::vector<std::uint8_t> wire(p.size() + 1);
        std::size_t n = 0;
        ASSERT_EQ(rtp_scramble(key, p.data(), p.size(), wire.data(), wire.size(), &n), PJ_SUCCESS);
        wire.resize(n);
        peer.send_to(b.tp->rtp_port(), wire);
        ASSERT_EQ(b.tp->poll_once(2000), 1);
    };
    const std::uint32_t base = 777000;
    std::uint16_t seq = 100;
    // With frames arriving evenly the play point trails the newest frame by
    // about a frame: each tick two hostile frames aim just under half the
    // clock ahead of it (the nearer one plainly late should the trail shrink),
    // off the frame grid by a few samples of their own so that none passes
    // for a copy of another.
    for (unsigned k = 0; k < 300; ++k) {
        send(seq++, base + k * 160);
        for (std::uint32_t nearer : {0u, 160u}) {
            if (k >= 5) send(seq, base + k * 160 + 0x80000000u - 240u + nearer + seq % 40), ++seq;
        }
        b.device->tick(1);
    }
    const auto before = b.stat().rx_frames_played;
    for (unsigned k = 300; k < 400; ++k) {
        send(seq++, base + k * 160);
        b.device->tick(1);
    }
    EXPECT_GE(b.stat().rx_frames_played - before, 60u);
}
