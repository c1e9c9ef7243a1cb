/*
 * Tests the g729a codec through its manager and factory: the default parameters, which infos its
 * factory accepts, and how payloads are split into 20-byte frames. It also covers encoding,
 * decoding, concealment, logging on open and close, refusal of broken calls when assertions do not
 * abort, and the init and deinit checks on endpoints. The fixture allocates, initializes and opens
 * one codec per test, then closes and frees it in teardown. Tests that need a second instance
 * allocate and release their own.
 */
#include "codec_fixture.h"
#include "engine/codec/g729a.h"

#include <cstring>

namespace {

class G729aTest : public CodecEndpointTest {
protected:
    void SetUp() override {
        CodecEndpointTest::SetUp();
        g729 = info("g729a", 8000);
        ASSERT_EQ(pjmedia_codec_mgr_alloc_codec(mgr, &g729, &codec), PJ_SUCCESS);
        ASSERT_EQ(pjmedia_codec_mgr_get_default_param(mgr, &g729, &param), PJ_SUCCESS);
        ASSERT_EQ(pjmedia_codec_init(codec, nullptr), PJ_SUCCESS);
        ASSERT_EQ(pjmedia_codec_open(codec, &param), PJ_SUCCESS);
    }
    void TearDown() override {
        // codec is still null if allocation failed in SetUp, leaving nothing to close.
        if (codec) {
            pjmedia_codec_close(codec);
            pjmedia_codec_mgr_dealloc_codec(mgr, codec);
        }
        CodecEndpointTest::TearDown();
    }

    // Encodes pcm into out and trims out to the bytes produced. An empty out first gets 200 bytes
    // of room; otherwise its current size is the room. The input carries timestamp 1000, which a
    // successful encode must copy to the output along with the audio type.
    pj_status_t encode(const std::vector<std::int16_t>& pcm, std::vector<std::uint8_t>& out) {
        pjmedia_frame in{PJMEDIA_FRAME_TYPE_AUDIO, const_cast<std::int16_t*>(pcm.data()), pcm.size() * 2, {1000}, 0};
        out.assign(out.empty() ? 200 : out.size(), 0);
        pjmedia_frame o{PJMEDIA_FRAME_TYPE_NONE, out.data(), 0, {0}, 0};
        const pj_status_t s = pjmedia_codec_encode(codec, &in, static_cast<unsigned>(out.size()), &o);
        if (s == PJ_SUCCESS) {
            out.resize(o.size);
            EXPECT_EQ(o.timestamp.u64, 1000u);
            EXPECT_EQ(o.type, PJMEDIA_FRAME_TYPE_AUDIO);
        }
        return s;
    }

    pjmedia_codec_info g729;
    pjmedia_codec_param param{};
    pjmedia_codec* codec = nullptr;
};

TEST_F(G729aTest, DefaultsDescribeThe8kbitCodec) {
    // Expects payload type 18, 8000 bit/s at 8 kHz mono in 20 ms frames, one frame per packet, and
    // penh as the only setting switched on. The decoder advertises annexb=no.
    EXPECT_EQ(param.info.pt, 18);
    EXPECT_EQ(param.info.clock_rate, 8000u);
    EXPECT_EQ(param.info.channel_cnt, 1u);
    EXPECT_EQ(param.info.avg_bps, 8000u);
    EXPECT_EQ(param.info.max_bps, 8000u);
    EXPECT_EQ(param.info.frm_ptime, 20);
    EXPECT_EQ(param.info.pcm_bits_per_sample, 16);
    EXPECT_EQ(param.setting.frm_per_pkt, 1);
    EXPECT_EQ(param.setting.vad, 0u);
    EXPECT_EQ(param.setting.cng, 0u);
    EXPECT_EQ(param.setting.penh, 1u);
    EXPECT_EQ(param.setting.plc, 0u);
    ASSERT_EQ(param.setting.dec_fmtp.cnt, 1);
    EXPECT_EQ(pj_strcmp2(&param.setting.dec_fmtp.param[0].name, "annexb"), 0);
    EXPECT_EQ(pj_strcmp2(&param.setting.dec_fmtp.param[0].val, "no"), 0);
}

TEST_F(G729aTest, TestAllocAcceptsOnlyG729aAt8kMono) {
    struct Case {
        pjmedia_type type;
        const char* name;
        unsigned clock;
        unsigned channels;
        pj_status_t status;
    };
    const Case cases[] = {
        {PJMEDIA_TYPE_AUDIO, "g729a", 8000, 1, PJ_SUCCESS},
        {PJMEDIA_TYPE_AUDIO, "G729A", 8000, 1, PJ_SUCCESS},
        {PJMEDIA_TYPE_AUDIO, "g729a", 16000, 1, PJMEDIA_CODEC_EUNSUP},
        {PJMEDIA_TYPE_AUDIO, "g729a", 8000, 2, PJMEDIA_CODEC_EUNSUP},
        {PJMEDIA_TYPE_AUDIO, "g729", 8000, 1, PJMEDIA_CODEC_EUNSUP},
        {PJMEDIA_TYPE_VIDEO, "g729a", 8000, 1, PJMEDIA_CODEC_EUNSUP},
    };
    for (const auto& c : cases) {
        pjmedia_codec_info i = info(c.name, c.clock, c.channels);
        i.type = c.type;
        // test_alloc is reached through the open codec's factory. The name match ignores case, but
        // the clock, channel count and media type must be exactly 8000, 1 and audio, and "g729"
        // without the a is refused.
        EXPECT_EQ(codec->factory->op->test_alloc(codec->factory, &i), c.status)
            << c.name << "/" << c.clock << "/" << c.channels;
    }
    pjmedia_codec_info list[4];
    unsigned count = 4;
    // enum_info reports a single entry, so room for 4 leaves count at 1.
    ASSERT_EQ(codec->factory->op->enum_info(codec->factory, &count, list), PJ_SUCCESS);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(list[0].pt, 18u);
    EXPECT_EQ(pj_strcmp2(&list[0].encoding_name, "g729a"), 0);
}

TEST_F(G729aTest, ParseSplitsWholeFramesOnly) {
    struct Case {
        size_t payload;
        unsigned room;
        unsigned frames;
    };
    // Each frame is 20 bytes. 40 bytes gives 2 frames, 45 gives 2 and drops 5 bytes, and 19 gives
    // none. 60 bytes with room for only 2 stops at 2, and an empty payload still succeeds with 0.
    const Case cases[] = {{40, 16, 2}, {45, 16, 2}, {19, 16, 0}, {60, 2, 2}, {0, 16, 0}};
    std::vector<std::uint8_t> payload(80, 0x55);
    for (const auto& c : cases) {
        pjmedia_frame frames[16];
        unsigned count = c.room;
        pj_timestamp ts{5000};
        ASSERT_EQ(pjmedia_codec_parse(codec, payload.data(), c.payload, &ts, &count, frames), PJ_SUCCESS);
        ASSERT_EQ(count, c.frames) << c.payload;
        for (unsigned i = 0; i < count; ++i) {
            EXPECT_EQ(frames[i].size, 20u);
            // Frames point into the payload rather than into copies, and each is 160 samples (20
            // ms at 8 kHz) after the one before.
            EXPECT_EQ(frames[i].buf, payload.data() + 20 * i);
            EXPECT_EQ(frames[i].timestamp.u64, 5000u + 160u * i);
        }
    }
}

TEST_F(G729aTest, EncodeOf40msIsTwoFramesInOrder) {
    // 320 samples is 40 ms, which one call encodes to two 20-byte frames.
    const auto pcm = sine(1000, 8000, 320);
    std::vector<std::uint8_t> both;
    ASSERT_EQ(encode(pcm, both), PJ_SUCCESS);
    ASSERT_EQ(both.size(), 40u);

    // A second, fresh instance coding the halves one by one gives the same bytes.
    pjmedia_codec* other = nullptr;
    // A fresh instance starts from the same coder state the first one had. Coding the two halves
    // separately must give the same 40 bytes, so a multi-frame encode equals coding its frames in
    // turn.
    ASSERT_EQ(pjmedia_codec_mgr_alloc_codec(mgr, &g729, &other), PJ_SUCCESS);
    // open can write back into its param, as the logging test shows, so working on a copy keeps
    // the fixture's param unchanged.
    pjmedia_codec_param p = param;
    ASSERT_EQ(pjmedia_codec_open(other, &p), PJ_SUCCESS);
    std::vector<std::uint8_t> halves;
    for (int k = 0; k < 2; ++k) {
        std::vector<std::int16_t> part(pcm.begin() + 160 * k, pcm.begin() + 160 * (k + 1));
        std::vector<std::uint8_t> out(20);
        pjmedia_frame in{PJMEDIA_FRAME_TYPE_AUDIO, part.data(), 320, {0}, 0};
        pjmedia_frame o{PJMEDIA_FRAME_TYPE_NONE, out.data(), 0, {0}, 0};
        ASSERT_EQ(pjmedia_codec_encode(other, &in, 20, &o), PJ_SUCCESS);
        ASSERT_EQ(o.size, 20u);
        halves.insert(halves.end(), out.begin(), out.end());
    }
    EXPECT_EQ(halves, both);
    pjmedia_codec_close(other);
    pjmedia_codec_mgr_dealloc_codec(mgr, other);
}

TEST_F(G729aTest, DecodeAndRecoverStatuses) {
    std::vector<std::uint8_t> in(20, 0x11);
    std::vector<std::int16_t> out(200);
    struct Case {
        size_t input;
        unsigned room;
        pj_status_t status;
    };
    // Decode takes exactly one 20-byte frame, so 10 or 40 bytes give PJMEDIA_CODEC_EFRMINLEN. The
    // output must have room for 320 bytes (160 samples), so 318 gives PJMEDIA_CODEC_EPCMTOOSHORT.
    const Case cases[] = {
        {20, 320, PJ_SUCCESS},
        {10, 320, PJMEDIA_CODEC_EFRMINLEN},
        {20, 318, PJMEDIA_CODEC_EPCMTOOSHORT},
        {40, 320, PJMEDIA_CODEC_EFRMINLEN},
    };
    for (const auto& c : cases) {
        pjmedia_frame f{PJMEDIA_FRAME_TYPE_AUDIO, in.data(), c.input, {77}, 0};
        pjmedia_frame o{PJMEDIA_FRAME_TYPE_NONE, out.data(), 0, {0}, 0};
        EXPECT_EQ(pjmedia_codec_decode(codec, &f, c.room, &o), c.status) << c.input << "/" << c.room;
        if (c.status == PJ_SUCCESS) {
            EXPECT_EQ(o.size, 320u);
            // The decoded frame keeps the input's timestamp.
            EXPECT_EQ(o.timestamp.u64, 77u);
        }
    }
    pjmedia_frame o{PJMEDIA_FRAME_TYPE_NONE, out.data(), 0, {0}, 0};
    // Concealment follows the same 320-byte output rule as decode.
    EXPECT_EQ(pjmedia_codec_recover(codec, 318, &o), PJMEDIA_CODEC_EPCMTOOSHORT);
    EXPECT_EQ(pjmedia_codec_recover(codec, 320, &o), PJ_SUCCESS);
    EXPECT_EQ(o.size, 320u);
}

TEST_F(G729aTest, SineKeepsItsFrequencyAndConcealmentContinuesIt) {
    const auto pcm = sine(1000, 8000, 8000);  // one second
    std::vector<std::int16_t> decoded;
    // Splits 8000 samples into 50 frames of 160. Each frame is encoded and then decoded by the
    // same instance, in sequence.
    for (size_t off = 0; off < pcm.size(); off += 160) {
        std::vector<std::int16_t> frame(pcm.begin() + static_cast<long>(off),
                                        pcm.begin() + static_cast<long>(off) + 160);
        std::vector<std::uint8_t> bits(20);
        ASSERT_EQ(encode(frame, bits), PJ_SUCCESS);
        std::vector<std::int16_t> out(160);
        pjmedia_frame f{PJMEDIA_FRAME_TYPE_AUDIO, bits.data(), bits.size(), {0}, 0};
        pjmedia_frame o{PJMEDIA_FRAME_TYPE_NONE, out.data(), 0, {0}, 0};
        ASSERT_EQ(pjmedia_codec_decode(codec, &f, 320, &o), PJ_SUCCESS);
        decoded.insert(decoded.end(), out.begin(), out.end());
    }
    // Skip the first 100 ms while the coder settles.
    const std::int16_t* steady = decoded.data() + 800;
    const size_t n = decoded.size() - 800;
    EXPECT_GT(tone_share(steady, n, 1000, 8000), 0.7);
    EXPECT_LT(tone_share(steady, n, 1500, 8000), 0.05);

    std::vector<std::int16_t> concealed(160);
    pjmedia_frame o{PJMEDIA_FRAME_TYPE_NONE, concealed.data(), 0, {0}, 0};
    // Recovery comes straight after the last decoded frame of the tone.
    ASSERT_EQ(pjmedia_codec_recover(codec, 320, &o), PJ_SUCCESS);
    // Concealment fades but stays on the tone rather than going silent or noisy.
    EXPECT_GT(tone_share(concealed.data(), 160, 1000, 8000), 0.3);
    EXPECT_LT(tone_share(concealed.data(), 160, 2000, 8000), 0.1);
}

TEST_F(G729aTest, OpenLogsAtLevel5WithItsObjectName) {
    // lines is static so that a lambda without captures can reach it. Only a lambda without
    // captures converts to the plain function pointer the log takes.
    static std::vector<std::string> lines;
    lines.clear();
    pj_log_set_log_func([](int, const char* line, int len) { lines.emplace_back(line, static_cast<size_t>(len)); });
    pj_log_set_decor(PJ_LOG_HAS_SENDER);
    // Level 5 lets the open and close messages through.
    pj_log_set_level(5);
    pjmedia_codec* other = nullptr;
    ASSERT_EQ(pjmedia_codec_mgr_alloc_codec(mgr, &g729, &other), PJ_SUCCESS);
    pjmedia_codec_param p = param;
    // Opening with avg_bps at zero fills in 8000, so open writes back into the param it is given.
    p.info.avg_bps = 0;
    ASSERT_EQ(pjmedia_codec_open(other, &p), PJ_SUCCESS);
    EXPECT_EQ(p.info.avg_bps, 8000u);
    pjmedia_codec_close(other);
    pjmedia_codec_close(other);  // a second close must be harmless
    pjmedia_codec_mgr_dealloc_codec(mgr, other);
    pj_log_set_level(0);
    pj_log_set_log_func(nullptr);
    // Restores the log settings the other tests start from before the captured text is checked.
    pj_log_set_decor(PJ_LOG_HAS_TIME | PJ_LOG_HAS_SENDER | PJ_LOG_HAS_NEWLINE);

    std::string all;
    for (const auto& l : lines) all += l + "\n";
    // Each captured line carries the codec's object name as its sender, and that name starts with
    // g729a0x.
    EXPECT_NE(all.find("g729a0x"), std::string::npos) << all;
    EXPECT_NE(all.find("g729a codec opened, mode=20"), std::string::npos) << all;
    EXPECT_NE(all.find("g729a codec closed"), std::string::npos) << all;
}

TEST_F(G729aTest, BrokenCallsAreRefusedWhenAssertionsDoNotAbort) {
    // With abort turned off, a failed assertion lets the call return an error instead of stopping
    // the process, so each broken call can be checked for a non-success status. Abort is turned
    // back on at the end.
    pj_assert_set_abort(PJ_FALSE);
    std::vector<std::int16_t> pcm(100);
    std::vector<std::uint8_t> out(100);
    pjmedia_frame in{PJMEDIA_FRAME_TYPE_AUDIO, pcm.data(), 200, {0}, 0};
    pjmedia_frame o{PJMEDIA_FRAME_TYPE_NONE, out.data(), 0, {0}, 0};
    // 200 bytes is 100 samples, short of the 160 that a frame needs.
    EXPECT_NE(pjmedia_codec_encode(codec, &in, 100, &o), PJ_SUCCESS);  // 100 samples
    std::vector<std::int16_t> pcm160(160);
    pjmedia_frame in160{PJMEDIA_FRAME_TYPE_AUDIO, pcm160.data(), 320, {0}, 0};
    // 19 bytes of output room is one byte short of a 20-byte frame.
    EXPECT_NE(pjmedia_codec_encode(codec, &in160, 19, &o), PJ_SUCCESS);  // no room
    EXPECT_NE(pjmedia_codec_open(codec, &param), PJ_SUCCESS);            // opened once only
    unsigned zero = 0;
    pjmedia_codec_info none[1];
    // A count of zero leaves no room for the single entry.
    EXPECT_NE(codec->factory->op->enum_info(codec->factory, &zero, none), PJ_SUCCESS);
    pjmedia_codec_factory foreign{};
    pjmedia_codec_info i = info("g729a", 8000);
    // A factory that is not the codec's own is refused.
    EXPECT_NE(codec->factory->op->test_alloc(&foreign, &i), PJ_SUCCESS);
    pj_assert_set_abort(PJ_TRUE);
}

TEST(G729aInit, ModesAndEndpointChecks) {
    pj_assert_set_abort(PJ_FALSE);
    pjmedia_endpt* bare = nullptr;
    // An endpoint created without a codec manager gives init nowhere to register, so init returns
    // PJ_EINVALIDOP.
    ASSERT_EQ(pjmedia_endpt_create_without_codec_mgr(&bare), PJ_SUCCESS);
    EXPECT_EQ(pjmedia_codec_g729a_init(bare, 20), PJ_EINVALIDOP);
    pjmedia_endpt_destroy(bare);

    // Modes 0, 20 and 30 are accepted, while 25 or a null endpoint gives PJ_EINVAL.
    for (int mode : {0, 20, 30}) {
        pjmedia_endpt* e = nullptr;
        ASSERT_EQ(pjmedia_endpt_create(&e), PJ_SUCCESS);
        EXPECT_EQ(pjmedia_codec_g729a_init(e, mode), PJ_SUCCESS) << mode;
        pjmedia_endpt_destroy(e);
    }
    pjmedia_endpt* e = nullptr;
    ASSERT_EQ(pjmedia_endpt_create(&e), PJ_SUCCESS);
    EXPECT_EQ(pjmedia_codec_g729a_init(e, 25), PJ_EINVAL);
    EXPECT_EQ(pjmedia_codec_g729a_init(nullptr, 20), PJ_EINVAL);
    pjmedia_endpt_destroy(e);
    // After the endpoint is gone, the factory no longer reaches it.
    EXPECT_EQ(pjmedia_codec_g729a_deinit(), PJ_EINVALIDOP);
    pj_assert_set_abort(PJ_TRUE);
}

}  // namespace
