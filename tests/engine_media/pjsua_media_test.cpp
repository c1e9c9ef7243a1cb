/*
 * Tests the pjsua media layer end to end over loopback UDP: transport ports, SDP offers and
 * answers, media status, scrambled streams, conference slots, ringback tones and codec
 * registration. MediaSubsystem initialises the subsystem with a TestSoundDevice factory and a
 * sound-device event callback and tears both down in its destructor, so each test gets a fresh
 * subsystem. Peer plays the far end by building a pjmedia stream straight on its own UDP
 * transport, sharing the subsystem's endpoint for codec factories. A typical test opens a call
 * channel, exchanges SDP, calls pjsua_aud_channel_update to create the stream, then alternates
 * peer sends, pjsua_media_poll and device ticks, one packet and one frame at a time.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/pj_log.h"
#include "engine/codec/codec_registration.h"
#include "engine/codec/pjmedia_codec_mgr.h"
#include "engine/media/pjmedia_stream.h"
#include "engine/media/tone_generator_api.h"
#include "engine/pjsua/pjsua_media.h"
#include "engine/media/sdp_negotiator.h"
#include "engine/media/test_sound_device.h"
#include "recording_port.h"
#include "signal_helpers.h"

using namespace media;
using media_test::RecordingPort;

namespace {

const char* kCallId = "7dc1e0a3-55@10.1.1.1";  // key byte '7'

// on_snd records each device on/off as 1 or 0 into the current MediaSubsystem's list while one
// exists.
std::vector<int>* g_snd_events = nullptr;
void on_snd(int on) {
    if (g_snd_events) g_snd_events->push_back(on);
}

// The media subsystem with a test sound device, receiving only when polled.
struct MediaSubsystem {
    TestSoundDevice* device = nullptr;
    std::vector<int> snd_events;
    std::uint16_t base_port;
    // A custom config replaces the defaults whole, so callers start from
    // pjsua_media_config_default themselves, as the quality test does.
    explicit MediaSubsystem(const pjsua_media_config* custom = nullptr) {
        pjsua_media_config cfg;
        pjsua_media_config_default(&cfg);
        if (custom) cfg = *custom;
        pjsua_transport_config tcfg;
        pjsua_transport_config_default(&tcfg);
        // Spread parallel test programs over distinct even ports.
        base_port = static_cast<std::uint16_t>(20000 + (getpid() % 2000) * 10);
        tcfg.port = base_port;
        tcfg.bound_addr = pj_cstr("127.0.0.1");
        // The callback is set before init, so the first ON event reaches snd_events.
        g_snd_events = &snd_events;
        pjsua_media_set_snd_dev_callback(&on_snd);
        // The factory runs lazily: device stays null until something connects to slot 0, which
        // some tests check directly.
        EXPECT_EQ(pjsua_media_subsys_init(
                      &cfg, &tcfg,
                      [this] {
                          auto d = std::make_unique<TestSoundDevice>();
                          device = d.get();
                          return d;
                      },
                      false),
                  PJ_SUCCESS);
        // The engine never offers these three.
        pjmedia_codec_mgr* mgr = pjmedia_endpt_get_codec_mgr(pjsua_get_pjmedia_endpt());
        // Priority 0 drops these codecs from offers and answers; the offer test checks that none
        // of their names appears.
        for (const char* name : {"iLBC", "G722", "GSM"}) {
            pj_str_t id = pj_cstr(name);
            pjmedia_codec_mgr_set_codec_priority(mgr, &id, 0);
        }
    }
    // Destroys the subsystem before clearing the callback, so device-off events raised during
    // destroy still land in snd_events.
    ~MediaSubsystem() {
        pjsua_media_subsys_destroy();
        pjsua_media_set_snd_dev_callback(nullptr);
        g_snd_events = nullptr;
    }
};

// The far end (the service's media relay), built from the stream directly.
// Codec factories are process-wide, so it shares the subsystem's endpoint.
struct Peer {
    pjmedia_endpt* endpt = pjsua_get_pjmedia_endpt();
    std::unique_ptr<UdpMediaTransport> tp;
    pjmedia_stream* stream = nullptr;
    // Port 0 lets the transport pick its own port; offer() reads it back with rtp_port().
    Peer() { EXPECT_EQ(UdpMediaTransport::create("127.0.0.1", 0, &tp), PJ_SUCCESS); }
    ~Peer() {
        if (stream) pjmedia_stream_destroy(stream);
    }
    // Offers G.729 (18) then PCMU (0) at the peer's own port; extra lines go after the rtpmap line
    // and so apply to that media section.
    std::string offer(const char* extra = "") const {
        return "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=relay\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\nm=audio " +
               std::to_string(tp->rtp_port()) + " RTP/AVP 18 0\r\na=rtpmap:18 G729/8000\r\n" + extra;
    }
    // The stream sends to the call's RTP port with the same call id the call uses, so both ends
    // work from the same call id; scramble must match the call's flag for audio to decode.
    void start(std::uint16_t remote_port, int scramble, unsigned pt = 18, const char* name = "g729a") {
        pjmedia_stream_info si;
        pjmedia_stream_info_default(&si);
        std::strcpy(si.rem_addr, "127.0.0.1");
        si.rem_port = remote_port;
        si.fmt.type = PJMEDIA_TYPE_AUDIO;
        si.fmt.pt = pt;
        si.fmt.encoding_name = pj_cstr(name);
        si.fmt.clock_rate = 8000;
        si.fmt.channel_cnt = 1;
        si.tx_pt = pt;
        si.call_id = pj_cstr(kCallId);
        // Creation failure aborts only this helper through ASSERT_EQ; the caller then finds stream
        // null.
        ASSERT_EQ(pjmedia_stream_create(endpt, nullptr, &si, tp.get(), nullptr, scramble, &stream), PJ_SUCCESS);
        pjmedia_stream_start(stream);
    }
};

}  // namespace

TEST(PjsuaMedia, TransportsMoveUpByTwoPerCallAndOfferFollowsPriorities) {
    MediaSubsystem ms;
    ASSERT_EQ(pjsua_media_channel_init(0), PJ_SUCCESS);
    ASSERT_EQ(pjsua_media_channel_init(1), PJ_SUCCESS);
    // Each call's transport sits two ports above the previous one, starting on the base port's
    // parity.
    const unsigned p0 = pjsua_call_get_rtp_port(0), p1 = pjsua_call_get_rtp_port(1);
    EXPECT_EQ(p0 % 2, ms.base_port % 2);
    EXPECT_EQ(p1, p0 + 2);
    std::string offer;
    ASSERT_EQ(pjsua_media_create_offer(0, &offer), PJ_SUCCESS);
    EXPECT_NE(offer.find("m=audio " + std::to_string(p0) + " RTP/AVP "), std::string::npos) << offer;
    // The engine writes G.729 as g729a with annex B turned off in its fmtp line.
    EXPECT_NE(offer.find("a=rtpmap:18 g729a/8000\r\na=fmtp:18 annexb=no\r\n"), std::string::npos) << offer;
    EXPECT_NE(offer.find("c=IN IP4 127.0.0.1"), std::string::npos);
    for (const char* gone : {"iLBC", "G722", "GSM"}) EXPECT_EQ(offer.find(gone), std::string::npos) << gone;
    EXPECT_NE(offer.find("PCMU/8000"), std::string::npos);
    EXPECT_NE(offer.find("speex/8000"), std::string::npos) << offer;
}

TEST(PjsuaMedia, AnsweredCallCarriesScrambledAudioBothWays) {
    MediaSubsystem ms;
    Peer peer;
    ASSERT_EQ(pjsua_media_channel_init(0), PJ_SUCCESS);
    std::string answer;
    const std::string offer = peer.offer();
    // The answer keeps the peer's payload type 18 with the engine's own codec name.
    ASSERT_EQ(pjsua_media_answer_offer(0, offer.data(), offer.size(), &answer), PJ_SUCCESS);
    EXPECT_NE(answer.find("a=rtpmap:18 g729a/8000"), std::string::npos) << answer;
    pj_str_t cid = pj_cstr(kCallId);
    // Creates the stream with scrambling on; the key then follows the first character of the given
    // call id.
    ASSERT_EQ(pjsua_aud_channel_update(0, &cid, 1), PJ_SUCCESS);
    EXPECT_EQ(pjsua_call_get_media_status(0), PJSUA_CALL_MEDIA_ACTIVE);
    pjmedia_stream* stream = pjsua_call_get_stream(0);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(pjmedia_stream_get_key(stream), '7');
    EXPECT_EQ(pjmedia_stream_is_scrambled(stream), 1);
    // What the media-state handler does for an active call.
    const int slot = pjsua_call_get_conf_port(0);
    ASSERT_GT(slot, 0);
    ASSERT_EQ(pjsua_conf_connect(slot, 0), PJ_SUCCESS);
    ASSERT_EQ(pjsua_conf_connect(0, slot), PJ_SUCCESS);
    ASSERT_NE(ms.device, nullptr);
    EXPECT_EQ(ms.snd_events, std::vector<int>{1});
    // Latencies come from the default media config as the subsystem hands them to the device.
    EXPECT_EQ(ms.device->params().capture_latency_ms, 100u);
    EXPECT_EQ(ms.device->params().playback_latency_ms, 140u);

    peer.start(static_cast<std::uint16_t>(pjsua_call_get_rtp_port(0)), 1);
    RecordingPort far_ear("far", 8000, 160);
    ms.device->set_capture_signal(
        [](std::int16_t* s, unsigned n, std::uint64_t first) { media_test::sine(s, n, first, 700, 16000, 9000); });
    MediaPort* peer_port = pjmedia_stream_get_port(peer.stream);
    std::vector<std::int16_t> tone(160), heard(160);
    std::uint64_t sent = 0;
    // Each round: the relay encodes 160 samples (20 ms at 8 kHz) of 1 kHz, we receive exactly one
    // packet, one device tick plays 320 samples and captures 700 Hz to send, and the relay
    // receives one packet and decodes it.
    for (int i = 0; i < 60; ++i) {
        media_test::sine(tone.data(), 160, sent, 1000, 8000, 9000);
        sent += 160;
        peer_port->put_frame(tone.data());  // the relay sends 1 kHz
        ASSERT_EQ(pjsua_media_poll(0, 2000), 1);
        ms.device->tick(1);  // we play it and send 700 Hz
        ASSERT_EQ(peer.tp->poll_once(2000), 1);
        peer_port->get_frame(heard.data());
        far_ear.put_frame(heard.data());
    }
    const auto played = ms.device->take_played();
    // Skips the first 20 frames and compares power over the next 40 (12800 samples at 16 kHz); the
    // expected tone must be thirty times the other one.
    const std::int16_t* tail = played.data() + 320 * 20;
    EXPECT_GT(media_test::goertzel_power(tail, 320 * 40, 1000, 16000),
              30 * media_test::goertzel_power(tail, 320 * 40, 700, 16000));
    const std::int16_t* far_tail = far_ear.received.data() + 160 * 20;
    EXPECT_GT(media_test::goertzel_power(far_tail, 160 * 40, 700, 8000),
              30 * media_test::goertzel_power(far_tail, 160 * 40, 1000, 8000));

    // Hanging up removes the slot; the device goes off after a quiet second.
    ASSERT_EQ(pjsua_media_channel_deinit(0), PJ_SUCCESS);
    EXPECT_EQ(pjsua_call_get_conf_port(0), PJSUA_INVALID_ID);
    // Deinit removes the slot, so slot 0 loses its last connection; the device stops after 50
    // quiet ticks (one second) and the remaining ticks of the 100 are not run.
    EXPECT_EQ(ms.device->tick(100), 50u);
    EXPECT_EQ(ms.snd_events, (std::vector<int>{1, 0}));
}

TEST(PjsuaMedia, MediaStatusFollowsNegotiation) {
    struct Case {
        const char* what;
        std::string extra;  // appended to the peer's offer
        bool rejected;
        pjsua_call_media_status want;
        bool stream;
    };
    // sendonly from the peer is remote hold with a stream; inactive is remote hold with no stream;
    // a rejected stream gives no media at all.
    const std::vector<Case> cases = {
        {"sendrecv", "", false, PJSUA_CALL_MEDIA_ACTIVE, true},
        {"peer holds us", "a=sendonly\r\n", false, PJSUA_CALL_MEDIA_REMOTE_HOLD, true},
        {"inactive", "a=inactive\r\n", false, PJSUA_CALL_MEDIA_REMOTE_HOLD, false},
        {"rejected stream", "", true, PJSUA_CALL_MEDIA_NONE, false},
    };
    for (const auto& c : cases) {
        MediaSubsystem ms;
        Peer peer;
        ASSERT_EQ(pjsua_media_channel_init(0), PJ_SUCCESS);
        std::string offer = peer.offer(c.extra.c_str());
        // Replaces the port string's first occurrence with 0; when that is the m= line, a port of
        // 0 marks the stream rejected in SDP offer/answer.
        if (c.rejected)
            offer.replace(offer.find(std::to_string(peer.tp->rtp_port())), std::to_string(peer.tp->rtp_port()).size(),
                          "0");
        std::string answer;
        // The result is not checked because the rejected case is meant to fail negotiation; the
        // status and stream checks below carry the verdict.
        pjsua_media_answer_offer(0, offer.data(), offer.size(), &answer);
        pj_str_t cid = pj_cstr(kCallId);
        EXPECT_EQ(pjsua_aud_channel_update(0, &cid, 1), PJ_SUCCESS) << c.what;
        EXPECT_EQ(pjsua_call_get_media_status(0), c.want) << c.what;
        EXPECT_EQ(pjsua_call_get_stream(0) != nullptr, c.stream) << c.what;
    }
    // Our own hold offer, then a garbage answer.
    MediaSubsystem ms;
    ASSERT_EQ(pjsua_media_channel_init(0), PJ_SUCCESS);
    // Local hold makes our next offer sendonly; a recvonly answer to it gives local hold.
    pjsua_media_set_hold(0, PJ_TRUE);
    std::string offer;
    ASSERT_EQ(pjsua_media_create_offer(0, &offer), PJ_SUCCESS);
    EXPECT_NE(offer.find("a=sendonly"), std::string::npos);
    const std::string hold_answer =
        "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\nm=audio 7000 RTP/AVP 0\r\na=recvonly\r\n";
    EXPECT_EQ(pjsua_media_apply_answer(0, hold_answer.data(), hold_answer.size()), PJ_SUCCESS);
    EXPECT_EQ(pjsua_call_get_media_status(0), PJSUA_CALL_MEDIA_LOCAL_HOLD);
    // Lacks the o=, s=, c= and t= lines and gives a port above 65535; the failed answer leaves the
    // call in the error status.
    const char garbage[] = "v=0\r\nm=audio 99999 RTP/AVP 0\r\n";
    EXPECT_NE(pjsua_media_apply_answer(0, garbage, sizeof garbage - 1), PJ_SUCCESS);
    EXPECT_EQ(pjsua_call_get_media_status(0), PJSUA_CALL_MEDIA_ERROR);
    EXPECT_STREQ(pjsua_call_media_status_name(PJSUA_CALL_MEDIA_REMOTE_HOLD), "Remote hold");
}

TEST(PjsuaMedia, EachNewStreamTakesTheFlagAndCallIdItIsGiven) {
    MediaSubsystem ms;
    Peer peer;
    ASSERT_EQ(pjsua_media_channel_init(0), PJ_SUCCESS);
    std::string answer;
    const std::string offer = peer.offer();
    pjsua_media_answer_offer(0, offer.data(), offer.size(), &answer);
    pj_str_t cid = pj_cstr(kCallId);
    ASSERT_EQ(pjsua_aud_channel_update(0, &cid, 1), PJ_SUCCESS);
    EXPECT_EQ(pjmedia_stream_is_scrambled(pjsua_call_get_stream(0)), 1);
    EXPECT_EQ(pjmedia_stream_get_key(pjsua_call_get_stream(0)), '7');
    pj_str_t other = pj_cstr("Zebra@host");
    // A second update with a new call id and scramble flag 0 must build a new stream carrying
    // both, not keep the first one's settings.
    ASSERT_EQ(pjsua_aud_channel_update(0, &other, 0), PJ_SUCCESS);
    EXPECT_EQ(pjmedia_stream_is_scrambled(pjsua_call_get_stream(0)), 0);
    EXPECT_EQ(pjmedia_stream_get_key(pjsua_call_get_stream(0)), 'Z');
    // The next call's media takes the next pair of ports.
    const unsigned first = pjsua_call_get_rtp_port(0);
    ASSERT_EQ(pjsua_media_channel_deinit(0), PJ_SUCCESS);
    ASSERT_EQ(pjsua_media_channel_init(0), PJ_SUCCESS);
    // Ports are not reused on re-init: the channel moves up by two even for the same call index.
    EXPECT_EQ(pjsua_call_get_rtp_port(0), first + 2);
}

TEST(PjsuaMedia, RingbackPlaysThroughSlotZeroUntilStoppedAndRewound) {
    MediaSubsystem ms;
    // As the application layer builds its ringback player.
    pjsua_media_config cfg;
    pjsua_media_config_default(&cfg);
    // Samples per frame from the config, e.g. 20 ms at 16 kHz mono gives 20 * 16000 * 1 / 1000 =
    // 320.
    const unsigned spf = cfg.audio_frame_ptime * cfg.clock_rate * cfg.channel_count / 1000;
    ToneGenerator* ringback = nullptr;
    ASSERT_EQ(pjmedia_tonegen_create2("ringback", cfg.clock_rate, cfg.channel_count, spf, 16, PJMEDIA_TONEGEN_LOOP,
                                      &ringback),
              PJ_SUCCESS);
    // One looping tone of 440 and 480 Hz, 2000 ms on then 4000 ms off.
    pjmedia_tone_desc tone[1] = {{440, 480, 2000, 4000, 0, 0}};
    ASSERT_EQ(pjmedia_tonegen_play(ringback, 1, tone, PJMEDIA_TONEGEN_LOOP), PJ_SUCCESS);
    int slot = -1;
    ASSERT_EQ(pjsua_conf_add_port(ringback, &slot), PJ_SUCCESS);
    EXPECT_EQ(ms.device, nullptr);  // nothing connected to slot 0 yet

    // 180 without SDP: ringback on.
    ASSERT_EQ(pjsua_conf_connect(slot, 0), PJ_SUCCESS);
    ASSERT_NE(ms.device, nullptr);
    // 50 ticks of 20 ms give one second, half of the 2000 ms on period.
    ms.device->tick(50);  // one second of tone
    // Media becomes active: ringback off and rewound.
    ASSERT_EQ(pjsua_conf_disconnect(slot, 0), PJ_SUCCESS);
    // Rewind sends the generator back to the start of the tone; without it the next ringback would
    // resume 1000 ms into the on period and sound for only 1000 ms.
    pjmedia_tonegen_rewind(ringback);
    ms.device->tick(10);
    auto runs = media_test::cadence(ms.device->take_played(), 16000, 10, 500);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_TRUE(runs[0].on);
    EXPECT_EQ(runs[0].ms, 1000u);
    EXPECT_FALSE(runs[1].on);
    // A second ringback starts from the beginning of the tone, after the rewind.
    ASSERT_EQ(pjsua_conf_connect(slot, 0), PJ_SUCCESS);
    // 150 ticks are three seconds: the full 2000 ms on period followed by silence.
    ms.device->tick(150);
    runs = media_test::cadence(ms.device->take_played(), 16000, 10, 500);
    ASSERT_GE(runs.size(), 2u);
    EXPECT_EQ(runs[0].ms, 2000u);
    EXPECT_FALSE(runs[1].on);
    EXPECT_EQ(pjsua_conf_remove_port(slot), PJ_SUCCESS);
    pjmedia_tonegen_destroy(ringback);
    // Bad formats and tone lists are refused (assertions report, not abort, here).
    pj_assert_set_abort(PJ_FALSE);
    ToneGenerator* g = nullptr;
    // Two channels at 640 samples per frame are refused, as are a negative on time and an empty
    // tone list.
    EXPECT_NE(pjmedia_tonegen_create2("x", 16000, 2, 640, 16, 0, &g), PJ_SUCCESS);
    ASSERT_EQ(pjmedia_tonegen_create2("x", 16000, 1, 320, 16, 0, &g), PJ_SUCCESS);
    pjmedia_tone_desc bad[1] = {{440, 480, -5, 100, 0, 0}};
    EXPECT_NE(pjmedia_tonegen_play(g, 1, bad, 0), PJ_SUCCESS);
    EXPECT_NE(pjmedia_tonegen_play(g, 0, bad, 0), PJ_SUCCESS);
#ifdef NDEBUG
    pj_assert_set_abort(PJ_FALSE);
#else
    pj_assert_set_abort(PJ_TRUE);
#endif
    pjmedia_tonegen_destroy(g);
}

TEST(PjsuaMedia, DynamicPayloadNumberOfThePeerIsUsedBothWays) {
    MediaSubsystem ms;
    Peer peer;
    ASSERT_EQ(pjsua_media_channel_init(0), PJ_SUCCESS);
    const std::string offer = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=relay\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\nm=audio " +
                              std::to_string(peer.tp->rtp_port()) + " RTP/AVP 110\r\na=rtpmap:110 SPEEX/8000\r\n";
    std::string answer;
    ASSERT_EQ(pjsua_media_answer_offer(0, offer.data(), offer.size(), &answer), PJ_SUCCESS) << offer << answer;
    EXPECT_NE(answer.find("a=rtpmap:110 speex/8000"), std::string::npos) << answer;
    pj_str_t cid = pj_cstr(kCallId);
    ASSERT_EQ(pjsua_aud_channel_update(0, &cid, 1), PJ_SUCCESS);
    const int slot = pjsua_call_get_conf_port(0);
    pjsua_conf_connect(slot, 0);
    pjsua_conf_connect(0, slot);
    // The peer uses the dynamic payload type 110 for speex, so our stream must both accept 110 and
    // send on it.
    peer.start(static_cast<std::uint16_t>(pjsua_call_get_rtp_port(0)), 1, 110, "speex");
    MediaPort* pp = pjmedia_stream_get_port(peer.stream);
    std::vector<std::int16_t> pcm(pp->samples_per_frame());
    for (int i = 0; i < 5; ++i) {
        media_test::sine(pcm.data(), static_cast<unsigned>(pcm.size()), i * pcm.size(), 1000, 8000, 8000);
        pp->put_frame(pcm.data());
        // Each of five rounds moves one packet each way; the stats below then expect exactly five
        // received and none dropped on both sides.
        ASSERT_EQ(pjsua_media_poll(0, 2000), 1);
        ms.device->tick(1);
        ASSERT_EQ(peer.tp->poll_once(2000), 1);  // and ours comes back on 110
    }
    pjmedia_stream_stat ours, theirs;
    pjmedia_stream_get_stat(pjsua_call_get_stream(0), &ours);
    pjmedia_stream_get_stat(peer.stream, &theirs);
    EXPECT_EQ(ours.rx_packets, 5u);
    EXPECT_EQ(ours.rx_dropped, 0u);
    EXPECT_EQ(theirs.rx_packets, 5u);
    EXPECT_EQ(theirs.rx_dropped, 0u);
}

namespace {
// This file's own capture sink; the anonymous namespace keeps it apart from the one in the
// conference bridge test.
std::vector<std::string>* g_lines = nullptr;
void keep_line(int, const char* line, int len) {
    if (g_lines) g_lines->emplace_back(line, static_cast<std::size_t>(len));
}
}  // namespace

TEST(PjsuaMedia, WithoutAHandlerTheDeviceTurnsAreLogged) {
    MediaSubsystem ms;
    // With no handler set, device on/off changes are written to the log instead, which this test
    // captures.
    pjsua_media_set_snd_dev_callback(nullptr);
    std::vector<std::string> lines;
    g_lines = &lines;
    const int old = pj_log_get_level();
    pj_log_set_level(3);
    pj_log_set_log_func(&keep_line);
    ToneGenerator gen("ring", 16000, 320, true);
    int slot = -1;
    ASSERT_EQ(pjsua_conf_add_port(&gen, &slot), PJ_SUCCESS);
    pjsua_conf_connect(slot, 0);
    pjsua_conf_disconnect(slot, 0);
    // 60 ticks are more than the 50 quiet frames after which the device turns off, so the OFF line
    // is logged.
    ms.device->tick(60);
    pjsua_conf_remove_port(slot);
    pj_log_set_log_func(nullptr);
    pj_log_set_level(old);
    g_lines = nullptr;
    auto has = [&](const char* t) {
        return std::any_of(lines.begin(), lines.end(),
                           [t](const std::string& l) { return l.find(t) != std::string::npos; });
    };
    EXPECT_TRUE(has("Turning sound device ON"));
    EXPECT_TRUE(has("Turning sound device OFF"));
}

TEST(PjsuaMedia, CodecsAreRegisteredWithTheMediaQualityAndIlbcMode) {
    struct Case {
        unsigned quality;
        unsigned ilbc_mode;
        bool speex_at_full_rate;  // quality 10 gives speex its largest bit rate
        const char* logged;
    };
    const Case cases[] = {
        {10, 20, true, "ilbc.mode== 20"},
        {2, 30, false, "ilbc.mode== 30"},
    };
    for (const auto& c : cases) {
        static std::string text;
        text.clear();
        // A captureless lambda is needed for a plain function pointer, so the captured text lives
        // in a static string.
        pj_log_set_log_func([](int, const char* line, int len) { text.append(line, static_cast<size_t>(len)); });
        pj_log_set_level(4);
        pjsua_media_config cfg;
        pjsua_media_config_default(&cfg);
        cfg.quality = c.quality;
        cfg.ilbc_mode = c.ilbc_mode;
        {
            // Init runs at log level 4 so the iLBC mode line is captured; logging is then silenced
            // before the checks.
            MediaSubsystem ms(&cfg);
            pj_log_set_level(0);
            pj_log_set_log_func(nullptr);
            EXPECT_NE(text.find(c.logged), std::string::npos) << text;

            pjmedia_codec_mgr* mgr = pjmedia_endpt_get_codec_mgr(pjsua_get_pjmedia_endpt());
            const pjmedia_codec_info* speex[4];
            unsigned count = 4;
            pj_str_t id = pj_cstr("speex/8000");
            ASSERT_EQ(pjmedia_codec_mgr_find_codecs_by_id(mgr, &id, &count, speex, nullptr), PJ_SUCCESS);
            pjmedia_codec_param param{};
            ASSERT_EQ(pjmedia_codec_mgr_get_default_param(mgr, speex[0], &param), PJ_SUCCESS);
            // Quality 10 makes speex's average bit rate equal its maximum; quality 2 gives a lower
            // average.
            EXPECT_EQ(param.info.avg_bps == param.info.max_bps, c.speex_at_full_rate)
                << "quality " << c.quality << ": " << param.info.avg_bps << " of " << param.info.max_bps;
        }
    }
}
