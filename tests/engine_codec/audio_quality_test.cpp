/*
 * Runs each registered audio codec along the path a call uses. It takes the default parameters,
 * allocates and opens the codec, then encodes, parses the result as a received payload and decodes
 * it. It then checks where the decoded energy lies and how concealment behaves. Further tests
 * cover wrong frame sizes in fixed-frame codecs and the splitting of PCMU payloads. Each codec
 * allocated from the fixture's manager is closed and returned before the next case.
 */
#include "codec_fixture.h"

namespace {

class AudioQualityTest : public CodecEndpointTest {};

// Every codec keeps a 1 kHz tone at 1 kHz: encode and decode a second of it
// in 20-ms frames and look at where the energy went.
TEST_F(AudioQualityTest, ToneSurvivesEachCodec) {
    struct Case {
        const char* name;
        unsigned clock;
        // min_share is the lowest fraction of the decoded energy that must still sit at 1 kHz for
        // that codec and rate.
        double min_share;
    };
    const Case cases[] = {
        {"speex", 8000, 0.6}, {"speex", 16000, 0.6}, {"speex", 32000, 0.5}, {"PCMU", 8000, 0.95},
        {"PCMA", 8000, 0.95}, {"GSM", 8000, 0.6},    {"G722", 16000, 0.8},  {"g729a", 8000, 0.7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + std::to_string(c.clock));
        pjmedia_codec_info i = info(c.name, c.clock);
        pjmedia_codec_param param{};
        ASSERT_EQ(pjmedia_codec_mgr_get_default_param(mgr, &i, &param), PJ_SUCCESS);
        EXPECT_EQ(param.info.frm_ptime, 20);
        pjmedia_codec* codec = nullptr;
        ASSERT_EQ(pjmedia_codec_mgr_alloc_codec(mgr, &i, &codec), PJ_SUCCESS);
        ASSERT_EQ(pjmedia_codec_open(codec, &param), PJ_SUCCESS);

        // This is the number of samples in a 20 ms frame, clock / 50: for example 160 at 8 kHz and
        // 640 at 32 kHz.
        const unsigned spf = c.clock / 50;
        // One second of tone is clock samples, which is exactly 50 whole frames at any rate.
        const auto pcm = sine(1000, c.clock, c.clock);
        std::vector<std::int16_t> decoded;
        // Gives 1500 bytes of room for one encoded frame, though the encoder must also stay within
        // the codec's max_rx_frame_size.
        std::vector<std::uint8_t> bits(1500);
        std::vector<std::int16_t> out(spf);
        for (size_t off = 0; off + spf <= pcm.size(); off += spf) {
            // Frame sizes are in bytes, two per 16-bit sample.
            pjmedia_frame in{PJMEDIA_FRAME_TYPE_AUDIO, const_cast<std::int16_t*>(pcm.data() + off), spf * 2, {0}, 0};
            pjmedia_frame enc{PJMEDIA_FRAME_TYPE_NONE, bits.data(), 0, {0}, 0};
            ASSERT_EQ(pjmedia_codec_encode(codec, &in, static_cast<unsigned>(bits.size()), &enc), PJ_SUCCESS);
            ASSERT_GT(enc.size, 0u);
            ASSERT_LE(enc.size, param.info.max_rx_frame_size);

            // Through the parser, as a received payload would go.
            pjmedia_frame frames[4];
            unsigned count = 4;
            pj_timestamp ts{0};
            // Each encoded 20 ms frame must parse back into exactly one frame.
            ASSERT_EQ(pjmedia_codec_parse(codec, bits.data(), enc.size, &ts, &count, frames), PJ_SUCCESS);
            ASSERT_EQ(count, 1u);
            pjmedia_frame dec{PJMEDIA_FRAME_TYPE_NONE, out.data(), 0, {0}, 0};
            ASSERT_EQ(pjmedia_codec_decode(codec, &frames[0], spf * 2, &dec), PJ_SUCCESS);
            ASSERT_EQ(dec.size, spf * 2);
            decoded.insert(decoded.end(), out.begin(), out.end());
        }
        // Skips the first 100 ms (clock / 10 samples) while the coder settles. The 1700 Hz check
        // measures energy away from the tone, which must stay under 5%.
        const size_t skip = c.clock / 10;
        EXPECT_GT(tone_share(decoded.data() + skip, decoded.size() - skip, 1000, c.clock), c.min_share);
        EXPECT_LT(tone_share(decoded.data() + skip, decoded.size() - skip, 1700, c.clock), 0.05);

        pjmedia_frame lost{PJMEDIA_FRAME_TYPE_NONE, out.data(), 0, {0}, 0};
        // Concealment needs room for a whole frame, so two bytes short gives
        // PJMEDIA_CODEC_EPCMTOOSHORT.
        EXPECT_EQ(pjmedia_codec_recover(codec, spf * 2, &lost), PJ_SUCCESS);
        EXPECT_EQ(pjmedia_codec_recover(codec, spf * 2 - 2, &lost), PJMEDIA_CODEC_EPCMTOOSHORT);
        pjmedia_codec_close(codec);
        pjmedia_codec_mgr_dealloc_codec(mgr, codec);
    }
}

TEST_F(AudioQualityTest, FixedFrameCodecsRejectWrongSizes) {
    struct Case {
        const char* name;
        unsigned clock;
        size_t bad_frame;
    };
    // These are encoded sizes that do not match the codec's fixed frame size: 32 bytes for GSM,
    // 100 for G722.
    const Case cases[] = {{"GSM", 8000, 32}, {"G722", 16000, 100}};
    for (const auto& c : cases) {
        pjmedia_codec_info i = info(c.name, c.clock);
        pjmedia_codec_param param{};
        ASSERT_EQ(pjmedia_codec_mgr_get_default_param(mgr, &i, &param), PJ_SUCCESS);
        pjmedia_codec* codec = nullptr;
        ASSERT_EQ(pjmedia_codec_mgr_alloc_codec(mgr, &i, &codec), PJ_SUCCESS);
        ASSERT_EQ(pjmedia_codec_open(codec, &param), PJ_SUCCESS);
        std::vector<std::uint8_t> in(c.bad_frame, 0);
        std::vector<std::int16_t> out(640);
        pjmedia_frame f{PJMEDIA_FRAME_TYPE_AUDIO, in.data(), in.size(), {0}, 0};
        pjmedia_frame o{PJMEDIA_FRAME_TYPE_NONE, out.data(), 0, {0}, 0};
        // The wrong-sized input is refused even though 1280 bytes of output room is more than
        // enough.
        EXPECT_EQ(pjmedia_codec_decode(codec, &f, 1280, &o), PJMEDIA_CODEC_EFRMINLEN) << c.name;
        // 100 samples is not a whole 20 ms frame at either 8 kHz (160) or 16 kHz (320), so encode
        // refuses it.
        std::vector<std::int16_t> pcm(100);
        pjmedia_frame p{PJMEDIA_FRAME_TYPE_AUDIO, pcm.data(), 200, {0}, 0};
        std::vector<std::uint8_t> bits(400);
        pjmedia_frame e{PJMEDIA_FRAME_TYPE_NONE, bits.data(), 0, {0}, 0};
        EXPECT_EQ(pjmedia_codec_encode(codec, &p, 400, &e), PJMEDIA_CODEC_EPCMFRMINLEN) << c.name;
        pjmedia_codec_close(codec);
        pjmedia_codec_mgr_dealloc_codec(mgr, codec);
    }
}

TEST_F(AudioQualityTest, G711ParsesAnyLengthAndRefusesTooSmallOutput) {
    pjmedia_codec_info i = info("PCMU", 8000);
    pjmedia_codec_param param{};
    ASSERT_EQ(pjmedia_codec_mgr_get_default_param(mgr, &i, &param), PJ_SUCCESS);
    pjmedia_codec* codec = nullptr;
    ASSERT_EQ(pjmedia_codec_mgr_alloc_codec(mgr, &i, &codec), PJ_SUCCESS);
    ASSERT_EQ(pjmedia_codec_open(codec, &param), PJ_SUCCESS);
    // At one byte per sample, 400 bytes holds 400 samples. With 160 samples per frame, parse gives
    // frames of 160, 160 and a trailing 80, with timestamps 100, 260 and 420.
    std::vector<std::uint8_t> payload(400, 0xFF);
    pjmedia_frame frames[8];
    unsigned count = 8;
    pj_timestamp ts{100};
    ASSERT_EQ(pjmedia_codec_parse(codec, payload.data(), 400, &ts, &count, frames), PJ_SUCCESS);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(frames[2].size, 80u);
    EXPECT_EQ(frames[2].timestamp.u64, 420u);
    std::vector<std::int16_t> out(160);
    pjmedia_frame o{PJMEDIA_FRAME_TYPE_NONE, out.data(), 0, {0}, 0};
    // 318 bytes cannot hold the 160 samples (320 bytes) of the first frame.
    EXPECT_EQ(pjmedia_codec_decode(codec, &frames[0], 318, &o), PJMEDIA_CODEC_EPCMTOOSHORT);
    // The 80-byte last frame decodes to 80 samples, or 160 bytes, which is exactly the room given.
    EXPECT_EQ(pjmedia_codec_decode(codec, &frames[2], 160, &o), PJ_SUCCESS);
    EXPECT_EQ(o.size, 160u);
    pjmedia_codec_close(codec);
    pjmedia_codec_mgr_dealloc_codec(mgr, codec);
}

}  // namespace
