/*
 * Feeds --dis-codec options through app_load_config the way start-up does, then checks which
 * codecs stay enabled. Names match codec ids as prefixes, ignoring case.
 */
#include "codec_fixture.h"
#include "engine/app/app_config.h"

namespace {

class DisabledNamesTest : public CodecEndpointTest {
protected:
    // What start-up does with the parsed names: each one gets priority 0.
    void apply(std::vector<std::string> args) {
        // argv[0] is the program name, so the real options start at index 1. The argv pointers
        // point into args, which outlives the call.
        args.insert(args.begin(), "pjsua");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        pj_str_t uri;
        ASSERT_EQ(app_load_config(static_cast<int>(argv.size()), argv.data(), &uri), PJ_SUCCESS);
        for (unsigned i = 0; i < app_config.codec_dis_cnt; ++i)
            pjmedia_codec_mgr_set_codec_priority(mgr, &app_config.codec_dis[i], PJMEDIA_CODEC_PRIO_DISABLED);
    }
};

TEST_F(DisabledNamesTest, EngineVectorLeavesSpeexG729aAndG711) {
    apply({"--dis-codec", "iLBC", "--dis-codec", "G722", "--dis-codec", "GSM"});
    EXPECT_EQ(enabled_ids(), (std::vector<std::string>{"speex/8000/1", "speex/16000/1", "speex/32000/1", "g729a/8000/1",
                                                       "PCMU/8000/1", "PCMA/8000/1"}));
}

TEST_F(DisabledNamesTest, PrefixG7TakesG729aAndG722) {
    // Uses the "=" form of the option. "g7" is a prefix of both g729a and G722, so both go.
    apply({"--dis-codec=g7"});
    EXPECT_EQ(enabled_ids(), (std::vector<std::string>{"speex/8000/1", "speex/16000/1", "speex/32000/1", "GSM/8000/1",
                                                       "PCMU/8000/1", "PCMA/8000/1"}));
}

}  // namespace
