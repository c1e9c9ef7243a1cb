/*
 * Checks how the audio codecs land in an endpoint's codec manager. It covers the fixed
 * registration order, disabling by id prefix regardless of case, ordering by priority and lookup
 * by prefix, and the log written during registration. It also checks that a new endpoint gets the
 * full set again, including when an older endpoint still exists and is then destroyed.
 */
#include "codec_fixture.h"

#include <cstring>

namespace {

using Ids = std::vector<std::string>;

// This is the enumeration order of a freshly registered endpoint with default settings: speex at
// three rates first and G722 last.
const Ids kAllInOrder = {"speex/8000/1", "speex/16000/1", "speex/32000/1", "g729a/8000/1",
                         "GSM/8000/1",   "PCMU/8000/1",   "PCMA/8000/1",   "G722/16000/1"};

class RegistrationTest : public CodecEndpointTest {};

TEST_F(RegistrationTest, RegistersInTheFixedOrder) {
    EXPECT_EQ(enabled_ids(), kAllInOrder);
    const pjmedia_codec_info* pcmu = nullptr;
    // Looks codecs up by payload type: 0 finds PCMU and 18 finds g729a.
    ASSERT_EQ(pjmedia_codec_mgr_get_codec_info(mgr, 0, &pcmu), PJ_SUCCESS);
    EXPECT_EQ(pj_strcmp2(&pcmu->encoding_name, "PCMU"), 0);
    const pjmedia_codec_info* g729 = nullptr;
    ASSERT_EQ(pjmedia_codec_mgr_get_codec_info(mgr, 18, &g729), PJ_SUCCESS);
    EXPECT_EQ(pj_strcmp2(&g729->encoding_name, "g729a"), 0);
}

TEST_F(RegistrationTest, DisablingByPrefixWithoutRegardToCase) {
    struct Case {
        std::vector<const char*> disabled;
        Ids remaining;
    };
    // A longer prefix such as "SPEEX/16000" reaches only that rate, while "pcm" takes both PCMU
    // and PCMA.
    const std::vector<Case> cases = {
        // The engine's own list: iLBC matches nothing, G722 and GSM go.
        {{"iLBC", "G722", "GSM"},
         {"speex/8000/1", "speex/16000/1", "speex/32000/1", "g729a/8000/1", "PCMU/8000/1", "PCMA/8000/1"}},
        {{"g7"}, {"speex/8000/1", "speex/16000/1", "speex/32000/1", "GSM/8000/1", "PCMU/8000/1", "PCMA/8000/1"}},
        {{"SPEEX/16000"},
         {"speex/8000/1", "speex/32000/1", "g729a/8000/1", "GSM/8000/1", "PCMU/8000/1", "PCMA/8000/1", "G722/16000/1"}},
        {{"pcm"}, {"speex/8000/1", "speex/16000/1", "speex/32000/1", "g729a/8000/1", "GSM/8000/1", "G722/16000/1"}},
    };
    for (const auto& c : cases) {
        // Every case shares one manager, so each starts by giving all codecs normal priority
        // again. Without that, a case would inherit the codecs the previous case disabled.
        for (const auto& id : kAllInOrder) {
            pj_str_t s = pj_cstr(id.c_str());
            pjmedia_codec_mgr_set_codec_priority(mgr, &s, PJMEDIA_CODEC_PRIO_NORMAL);
        }
        for (const char* name : c.disabled) {
            pj_str_t s = pj_cstr(name);
            const pj_status_t st = pjmedia_codec_mgr_set_codec_priority(mgr, &s, 0);
            // A name that matches no id reports PJ_ENOTFOUND. Every other name in these cases
            // matches at least one codec.
            EXPECT_EQ(st, std::strcmp(name, "iLBC") == 0 ? PJ_ENOTFOUND : PJ_SUCCESS) << name;
        }
        EXPECT_EQ(enabled_ids(), c.remaining) << c.disabled[0];
    }
}

TEST_F(RegistrationTest, PriorityOrdersTheOfferAndFinderSkipsDisabled) {
    pj_str_t pcma = pj_cstr("PCMA"), g729 = pj_cstr("g729a"), speex = pj_cstr("speex");
    // The raised priorities 138 and 137 put PCMA and then g729a at the head of the enumeration, so
    // the order follows priority, highest first.
    ASSERT_EQ(pjmedia_codec_mgr_set_codec_priority(mgr, &pcma, 138), PJ_SUCCESS);
    ASSERT_EQ(pjmedia_codec_mgr_set_codec_priority(mgr, &g729, 137), PJ_SUCCESS);
    ASSERT_EQ(pjmedia_codec_mgr_set_codec_priority(mgr, &speex, 0), PJ_SUCCESS);
    const Ids ids = enabled_ids();
    ASSERT_GE(ids.size(), 2u);
    EXPECT_EQ(ids[0], "PCMA/8000/1");
    EXPECT_EQ(ids[1], "g729a/8000/1");

    const pjmedia_codec_info* found[8];
    unsigned count = 8;
    // Every speex entry is disabled, so a search for them finds nothing.
    EXPECT_EQ(pjmedia_codec_mgr_find_codecs_by_id(mgr, &speex, &count, found, nullptr), PJ_ENOTFOUND);
    pj_str_t p = pj_cstr("p");
    count = 8;
    // "p" matches PCMU and PCMA. PCMA comes first because its priority was raised.
    ASSERT_EQ(pjmedia_codec_mgr_find_codecs_by_id(mgr, &p, &count, found, nullptr), PJ_SUCCESS);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(pj_strcmp2(&found[0]->encoding_name, "PCMA"), 0);
}

TEST_F(RegistrationTest, RegistrationLogsTheIlbcMode) {
    static std::string text;
    text.clear();
    // A lambda without captures writing into a static string serves as the plain log function
    // pointer.
    pj_log_set_log_func([](int, const char* line, int len) { text.append(line, static_cast<size_t>(len)); });
    pj_log_set_decor(PJ_LOG_HAS_SENDER | PJ_LOG_HAS_NEWLINE);
    pj_log_set_level(4);
    pjmedia_endpt* e = nullptr;
    ASSERT_EQ(pjmedia_endpt_create(&e), PJ_SUCCESS);
    pjmedia_audio_codec_config cfg;
    pjmedia_audio_codec_config_default(&cfg);
    cfg.ilbc.mode = 20;
    EXPECT_EQ(pjmedia_codec_register_audio_codecs(e, &cfg), PJ_SUCCESS);
    pjmedia_endpt_destroy(e);
    pj_log_set_level(0);
    pj_log_set_log_func(nullptr);
    pj_log_set_decor(PJ_LOG_HAS_TIME | PJ_LOG_HAS_SENDER | PJ_LOG_HAS_NEWLINE);
    EXPECT_NE(text.find("audio_codecs"), std::string::npos) << text;
    // The text is checked as it stands: the "audio_codecs" sender and the iLBC mode set in cfg.
    EXPECT_NE(text.find("ilbc.mode== 20"), std::string::npos) << text;
}

TEST(RegistrationRestart, NewEndpointAfterDestroyGetsEveryCodecAgain) {
    // Runs two rounds, so destroying an endpoint must not leave the next one with fewer codecs.
    for (int round = 0; round < 2; ++round) {
        pjmedia_endpt* e = nullptr;
        ASSERT_EQ(pjmedia_endpt_create(&e), PJ_SUCCESS);
        ASSERT_EQ(pjmedia_codec_register_audio_codecs(e, nullptr), PJ_SUCCESS);
        pjmedia_codec_info all[PJMEDIA_CODEC_MGR_MAX_CODECS];
        unsigned count = PJMEDIA_CODEC_MGR_MAX_CODECS;
        ASSERT_EQ(pjmedia_codec_mgr_enum_codecs(pjmedia_endpt_get_codec_mgr(e), &count, all, nullptr), PJ_SUCCESS);
        EXPECT_EQ(count, kAllInOrder.size()) << round;
        pjmedia_endpt_destroy(e);
    }
}

TEST(RegistrationRestart, EndpointGoingAwayLeavesTheNewerOneItsCodecs) {
    // A new engine's endpoint can be set up before the old one is gone.
    pjmedia_endpt* old_endpt = nullptr;
    pjmedia_endpt* new_endpt = nullptr;
    ASSERT_EQ(pjmedia_endpt_create(&old_endpt), PJ_SUCCESS);
    ASSERT_EQ(pjmedia_codec_register_audio_codecs(old_endpt, nullptr), PJ_SUCCESS);
    ASSERT_EQ(pjmedia_endpt_create(&new_endpt), PJ_SUCCESS);
    ASSERT_EQ(pjmedia_codec_register_audio_codecs(new_endpt, nullptr), PJ_SUCCESS);
    // The older endpoint is destroyed only after the newer one has registered. The newer one must
    // still list every codec in order and be able to allocate g729a.
    pjmedia_endpt_destroy(old_endpt);

    pjmedia_codec_mgr* mgr = pjmedia_endpt_get_codec_mgr(new_endpt);
    pjmedia_codec_info all[PJMEDIA_CODEC_MGR_MAX_CODECS];
    unsigned count = PJMEDIA_CODEC_MGR_MAX_CODECS;
    ASSERT_EQ(pjmedia_codec_mgr_enum_codecs(mgr, &count, all, nullptr), PJ_SUCCESS);
    Ids ids;
    for (unsigned i = 0; i < count; ++i) {
        char id[64];
        ids.emplace_back(pjmedia_codec_info_to_id(&all[i], id, sizeof(id)));
    }
    EXPECT_EQ(ids, kAllInOrder);
    const pjmedia_codec_info* g729 = nullptr;
    ASSERT_EQ(pjmedia_codec_mgr_get_codec_info(mgr, 18, &g729), PJ_SUCCESS);
    pjmedia_codec* codec = nullptr;
    // Allocating and freeing g729a shows that its factory still works for the newer endpoint.
    ASSERT_EQ(pjmedia_codec_mgr_alloc_codec(mgr, g729, &codec), PJ_SUCCESS);
    EXPECT_EQ(pjmedia_codec_mgr_dealloc_codec(mgr, codec), PJ_SUCCESS);
    pjmedia_endpt_destroy(new_endpt);
}

}  // namespace
