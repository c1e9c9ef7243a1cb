#include "config_fixture.h"
#include "engine/app/app_config_file.h"
#include "engine/app/app_options.h"

#include <climits>
#include <functional>
#include <set>

namespace {

TEST_F(ConfigTest, EngineVectorGivesTheEngineDefaults) {
    pj_str_t uri{};
    ASSERT_EQ(load(kEngineVector, &uri), PJ_SUCCESS) << log_text();
    EXPECT_EQ(uri.slen, 0);
    EXPECT_EQ(app_config.acc_cnt, 0u);
    ASSERT_EQ(app_config.codec_dis_cnt, 3u);
    EXPECT_EQ(str(app_config.codec_dis[0]), "iLBC");
    EXPECT_EQ(str(app_config.codec_dis[1]), "G722");
    EXPECT_EQ(str(app_config.codec_dis[2]), "GSM");
    EXPECT_FALSE(app_config.no_udp);
    EXPECT_FALSE(app_config.no_tcp);
    const unsigned r = app_config_port_offset();
    EXPECT_LT(r, 1024u);
    EXPECT_EQ(app_config.udp_cfg.port, 6060 + r);
    EXPECT_EQ(app_config.rtp_cfg.port, 4000 + r);
    EXPECT_EQ(app_config.udp_cfg.port - app_config.rtp_cfg.port, 2060u);

    // The rest of the defaults table.
    EXPECT_EQ(app_config.redir_op, PJSIP_REDIRECT_ACCEPT_REPLACE);
    EXPECT_EQ(app_config.duration, 2147483647u);
    EXPECT_EQ(app_config.wav_id, -1);
    EXPECT_EQ(app_config.rec_port, -1);
    EXPECT_FLOAT_EQ(app_config.mic_level, 1.0f);
    EXPECT_EQ(app_config.capture_dev, -1);
    EXPECT_EQ(app_config.capture_lat, 100u);
    EXPECT_EQ(app_config.playback_lat, 140u);
    EXPECT_EQ(app_config.ringback_slot, -1);
    EXPECT_EQ(app_config.ring_slot, -1);
    EXPECT_EQ(app_config.vid.vcapture_dev, -1);
    EXPECT_EQ(app_config.vid.vrender_dev, -2);
    EXPECT_EQ(app_config.aud_cnt, 1u);
    EXPECT_EQ(app_config.avi_def_idx, -1);
    EXPECT_FALSE(app_config.use_cli);
    EXPECT_EQ(app_config.cli_cfg.cli_fe, static_cast<unsigned>(CLI_FE_CONSOLE));
    EXPECT_EQ(app_config.cli_cfg.telnet_port, 0);
    EXPECT_EQ(app_config.stdout_refresh, -1);
    EXPECT_EQ(str(app_config.stdout_refresh_text), "STDOUT_REFRESH");
    EXPECT_EQ(str(app_config.cfg.user_agent).rfind("PJSUA v2.4 ", 0), 0u) << str(app_config.cfg.user_agent);
    EXPECT_EQ(app_config.cfg.max_calls, 1u);
    EXPECT_TRUE(lines().empty()) << log_text();
}

TEST_F(ConfigTest, PortOffsetFollowsTheMillisecondOfTheClock) {
    pj_clock_set_manual(true);
    std::set<unsigned> offsets;
    for (long ms : {0L, 1L, 2L, 3L, 500L, 999L}) {
        pj_time_val a{1700000000, ms}, b{1800000123, ms};
        pj_clock_set_wall(&a);
        ASSERT_EQ(load(kEngineVector), PJ_SUCCESS);
        const unsigned first = app_config_port_offset();
        pj_clock_set_wall(&b);
        ASSERT_EQ(load(kEngineVector), PJ_SUCCESS);
        EXPECT_EQ(app_config_port_offset(), first) << ms;
        EXPECT_GE(app_config.udp_cfg.port, 6060u);
        EXPECT_LE(app_config.udp_cfg.port, 7083u);
        offsets.insert(first);
    }
    EXPECT_GT(offsets.size(), 3u);  // different milliseconds, different ports
}

TEST_F(ConfigTest, OptionTableHasItsFixedShape) {
    const auto& table = app_option_table();
    ASSERT_EQ(table.size(), 109u);
    unsigned with_arg = 0;
    std::set<std::string> names;
    for (const auto& o : table) {
        with_arg += o.kind != APP_ARG_NONE ? 1 : 0;
        names.insert(o.name);
    }
    EXPECT_EQ(with_arg, 67u);
    EXPECT_EQ(names.size(), 109u);
    EXPECT_STREQ(table.front().name, "config-file");
    EXPECT_STREQ(table.back().name, "no-cli-console");
}

TEST_F(ConfigTest, ErrorTable) {
    const std::string big_file = [this] {
        std::string text;
        for (int i = 0; i < 128; ++i) text += "--no-vad\n";
        return write_file("many.cfg", text);
    }();
    struct Case {
        std::vector<std::string> args;
        pj_status_t status;
        const char* log;
    };
    const std::vector<Case> cases = {
        {{"--max-calls=2"}, -1, "Error: maximum call setting exceeds compile time limit (PJSUA_MAX_CALLS=1)"},
        {{"--max-calls", "0"}, -1, "PJSUA_MAX_CALLS=1"},
        {{"--log-level=7"}, PJ_EINVAL, "Error: expecting integer value 0-6 for --log-level"},
        {{"--app-log-level=9"}, PJ_EINVAL, "Error: expecting integer value 0-6 for --app-log-level"},
        {{"--rtp-port=70000"}, -1, "Error: rtp-port argument value (expecting 1-65535"},
        {{"--rtp-port=-4000"}, -1, "Error: rtp-port argument value (expecting 1-65535"},
        {{"--local-port=65536"}, -1, "Error: expecting integer value for --local-port"},
        {{"--no-tcp", "--no-udp"}, PJ_EINVAL, "Error: cannot disable both TCP and UDP"},
        {{"--no-udp", "--no-tcp"}, PJ_EINVAL, "Error: cannot disable both TCP and UDP"},
        {{"--auto-answer=99"}, -1, "Error: invalid code in --auto-answer (expecting 100-699"},
        {{"--ilbc-mode=25"}, -1, "Error: invalid --ilbc-mode (expecting 20 or 30"},
        {{"--bogus-option"}, -1, "--bogus-option"},
        {{"-x"}, -1, "-x"},
        {{"--no-t"}, -1, "--no-t"},            // ambiguous: no-tcp, no-tones
        {{"--log-level"}, -1, "--log-level"},  // argument missing
        {{"--no-vad=1"}, -1, "--no-vad=1"},    // argument not allowed
        {{"sip:alice@example.com", "sip:bob@example.com"}, PJ_EINVAL, "Error: unknown options sip:bob@example.com"},
        {{"not-a-uri"}, -1, "Invalid SIP URI not-a-uri"},
        {{"sip:"}, -1, "Invalid SIP URI sip:"},
        {{"--help"}, PJ_EINVAL, nullptr},
        {{"--version"}, PJ_EINVAL, nullptr},
        {{"--config-file=" + dir + "/missing.cfg"}, -1, "Unable to open config file"},
        {{"--config-file", big_file}, -1, "Too many arguments specified in cmd line/config file"},
        {{"--id=sip:alice@example.com", "--use-ims", "--realm=*", "--username=alice@example.com"},
         PJ_EINVAL,
         "Error: cannot use '*' as realm with IMS"},
        {{"--id=sip:alice@example.com", "--use-ims", "--realm=example.com", "--username=alice"},
         PJ_EINVAL,
         "Error: Username for authentication must be in user@domain format with IMS"},
        {{"--registrar=nonsense"}, PJ_EINVAL, "Error: invalid SIP URL 'nonsense' in registrar argument"},
        {{"--next-account", "--next-account", "--next-account", "--next-account"}, -1, "too many accounts"},
    };
    for (const auto& c : cases) {
        const std::string name = c.args[0];
        EXPECT_EQ(load(c.args), c.status) << name;
        if (c.log) {
            EXPECT_NE(log_text().find(c.log), std::string::npos) << name << "\n" << log_text();
            EXPECT_NE(log_text().find("pjsua_app_config"), std::string::npos) << name;
        }
    }
}

// The name of the option with this code.
std::string option_name(int code) {
    for (const auto& o : app_option_table())
        if (o.code == code) return o.name;
    return "";
}

// Every option that takes a number has one row in the table of ranges, and
// every row belongs to such an option.
TEST_F(ConfigTest, EveryNumberOptionHasOneRange) {
    std::set<int> ranged;
    for (const auto& r : app_option_ranges()) {
        EXPECT_TRUE(ranged.insert(r.code).second) << option_name(r.code);
        ASSERT_NE(option_name(r.code), "") << r.code;
        EXPECT_LE(r.lo, r.hi) << option_name(r.code);
        EXPECT_NE(r.status, PJ_SUCCESS) << option_name(r.code);
        ASSERT_NE(r.error, nullptr) << option_name(r.code);
    }
    unsigned numbers = 0;
    for (const auto& o : app_option_table()) {
        if (o.kind != APP_ARG_NUMBER && o.kind != APP_ARG_NUMBERS) continue;
        ++numbers;
        EXPECT_EQ(app_option_range_of(o.code)->count > 1, o.kind == APP_ARG_NUMBERS) << o.name;
        EXPECT_EQ(ranged.count(o.code), 1u) << o.name;
    }
    EXPECT_EQ(numbers, 40u);
    EXPECT_EQ(ranged.size(), numbers);
}

// Every range holds at its bounds, and one step outside a bound ends the
// parse with that option's status and error line.
TEST_F(ConfigTest, TableRangesHoldAtTheirBounds) {
    unsigned checked = 0;
    for (const auto& r : app_option_ranges()) {
        ++checked;
        const std::string name = option_name(r.code);
        // A list option's every number at the bound, the last one past it.
        const auto arg = [&](long last, long others) {
            std::string text = "--" + name + "=";
            for (int i = 1; i < r.count; ++i) text += std::to_string(others) + ",";
            return text + std::to_string(last);
        };
        EXPECT_EQ(load({arg(r.lo, r.lo)}), PJ_SUCCESS) << name << "\n" << log_text();
        EXPECT_EQ(load({arg(r.hi, r.hi)}), PJ_SUCCESS) << name << "\n" << log_text();
        for (long value : {r.lo - 1, r.hi + 1}) {
            EXPECT_EQ(load({arg(value, r.lo)}), r.status) << name << "=" << value;
            EXPECT_NE(log_text().find(r.error), std::string::npos) << name << "=" << value << "\n" << log_text();
        }
    }
    EXPECT_EQ(checked, 40u);
}

// A number is an optional sign and decimal digits, nothing else: any other
// text is refused by every number option with its own error, never read as
// the number it starts with, as 0, or wrapped or saturated into range.
TEST_F(ConfigTest, EveryNumberOptionRefusesWhatIsNotAWholeNumber) {
    const char* const not_numbers[] = {
        "abc",
        "2x",
        "x2",
        "",
        "-",
        "+",
        " 1",
        "1 ",
        "1.5",
        "0x10",
        "1e3",
        "--1",
        "+-1",
        "1,000",
        "99999999999999999999",
        "-99999999999999999999",
        "4294967296",
    };
    for (const auto& r : app_option_ranges()) {
        const std::string name = option_name(r.code);
        for (const char* text : not_numbers) {
            const std::string arg = "--" + name + "=" + text;
            EXPECT_EQ(load({arg}), r.status) << arg;
            EXPECT_NE(log_text().find(r.error), std::string::npos) << arg << "\n" << log_text();
            EXPECT_NE(log_text().find(std::string("\"") + text + "\""), std::string::npos) << arg << "\n" << log_text();
        }
    }
}

// The texts once read loosely, and what each now gives.
TEST_F(ConfigTest, NumbersOnceReadLooselyTable) {
    struct Case {
        std::vector<std::string> args;
        pj_status_t status;
        std::function<bool()> stored;  // checked when the load succeeds
    };
    const std::vector<Case> cases = {
        {{"--local-port=abc"}, -1, nullptr},  // once any free port
        {{"--local-port=-1"}, -1, nullptr},   // the same
        {{"--local-port=2x"}, -1, nullptr},   // once port 2
        {{"--local-port", "5070 "}, -1, nullptr},
        {{"--rtp-port=abc"}, -1, nullptr},  // once a random port
        {{"--log-level=abc"}, PJ_EINVAL, nullptr},
        {{"--log-level=-0"}, PJ_SUCCESS, [] { return app_config.log_cfg.level == 0; }},
        {{"--duration=abc"}, -1, nullptr},  // once a call of no time at all
        {{"--duration=-5"}, -1, nullptr},
        {{"--duration=0"}, PJ_SUCCESS, [] { return app_config.duration == 0; }},
        {{"--duration=3600"}, PJ_SUCCESS, [] { return app_config.duration == 3600; }},
        {{"--local-port=0"}, PJ_SUCCESS, [] { return app_config.udp_cfg.port == 0; }},
        {{"--local-port=+5070"}, PJ_SUCCESS, [] { return app_config.udp_cfg.port == 5070; }},
        {{"--local-port=065535"}, PJ_SUCCESS, [] { return app_config.udp_cfg.port == 65535; }},
        {{"--use-srtp=+1"}, PJ_SUCCESS, [] { return app_config.cfg.use_srtp == 1; }},
        {{"--accept-redirect=-1"}, PJ_EINVAL, nullptr},
        {{"--reg-use-proxy=4"}, PJ_EINVAL, nullptr},
        {{"--max-calls=1x"}, -1, nullptr},
        {{"--cli-telnet-port=-23"}, -1, nullptr},
        {{"--vrender-dev=-2"}, PJ_SUCCESS, [] { return app_config.vid.vrender_dev == -2; }},
        {{"--vcapture-dev=-2"}, -1, nullptr},
        // Four numbers, no more, no fewer, nothing after them.
        {{"--play-tone=440,480,2000,4000"},
         PJ_SUCCESS,
         [] {
             const auto& t = app_config.tones[0];
             return app_config.tone_count == 1 && t.freq1 == 440 && t.freq2 == 480 && t.on_msec == 2000 &&
                    t.off_msec == 4000;
         }},
        {{"--play-tone=1,2,3,4x"}, -1, nullptr},  // once read as 1,2,3,4
        {{"--play-tone=1,2,3"}, -1, nullptr},
        {{"--play-tone=1,2,3,4,5"}, -1, nullptr},  // once read as 1,2,3,4
        {{"--play-tone=1,,3,4"}, -1, nullptr},
        {{"--play-tone=1,2,3,4,"}, -1, nullptr},
        {{"--play-tone=1,2,3,40000"}, -1, nullptr},  // once wrapped into a short
    };
    for (const auto& c : cases) {
        const std::string what = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        EXPECT_EQ(load(c.args), c.status) << what << "\n" << log_text();
        if (c.status == PJ_SUCCESS) {
            EXPECT_TRUE(c.stored()) << what;
            EXPECT_TRUE(lines().empty()) << what << "\n" << log_text();
        } else {
            EXPECT_NE(log_text().find("pjsua_app_config"), std::string::npos) << what;
        }
    }
}

// A configuration file's numbers are read the same way as the command line's.
TEST_F(ConfigTest, ConfigurationFileNumbersAreReadTheSameWay) {
    const std::string path = write_file("ports.cfg", "--local-port 50x0\n");
    EXPECT_EQ(load({"--config-file=" + path}), -1);
    EXPECT_NE(log_text().find("Error: expecting integer value for --local-port"), std::string::npos) << log_text();
}

TEST_F(ConfigTest, AcceptedOptionsTable) {
    struct Case {
        std::vector<std::string> args;
        std::function<bool()> check;
        const char* what;
    };
    const std::vector<Case> cases = {
        {{"--local-port=5070"}, [] { return app_config.udp_cfg.port == 5070; }, "local port"},
        {{"--rtp-port", "+4002"}, [] { return app_config.rtp_cfg.port == 4002; }, "signed reader skips +"},
        {{"--rtp-port=0"},
         [] {
             return app_config.rtp_cfg.port % 2 == 0 && app_config.rtp_cfg.port >= 4000 &&
                    app_config.rtp_cfg.port <= 65532;
         },
         "random even RTP port"},
        {{"--max-calls=1"}, [] { return app_config.cfg.max_calls == 1; }, "one call"},
        {{"--no-udp"}, [] { return app_config.no_udp && !app_config.no_tcp; }, "UDP off"},
        {{"--dis-c=G722"}, [] { return app_config.codec_dis_cnt == 1; }, "unique prefix of an option"},
        {{"--add-codec=PCMA", "--add-codec", "g729a"},
         [] { return app_config.codec_cnt == 2 && str(app_config.codec_arg[1]) == "g729a"; },
         "preferred codecs"},
        {{"--dis-codec", "iLBC"}, [] { return app_config.codec_dis_cnt == 1; }, "iLBC still parses"},
        {{"--play-tone=440,480,2000,4000"},
         [] {
             return app_config.tone_count == 1 && app_config.tones[0].freq2 == 480 &&
                    app_config.tones[0].off_msec == 4000;
         },
         "tone"},
        {{"--id=sip:alice@example.com", "--registrar=sip:example.com", "--realm=*", "--username=alice",
          "--password=secret"},
         [] {
             return app_config.acc_cnt == 1 && app_config.acc_cfg[0].cred_count == 1 &&
                    str(app_config.acc_cfg[0].cred_info[0].data) == "secret" &&
                    str(app_config.acc_cfg[0].reg_uri) == "sip:example.com";
         },
         "one account with a credential"},
        {{"--id=sip:a@example.com", "--next-account", "--id=sip:b@example.com"},
         [] { return app_config.acc_cnt == 2 && str(app_config.acc_cfg[1].id) == "sip:b@example.com"; },
         "two accounts"},
        {{"--use-cli", "--cli-telnet-port=2323", "--no-cli-console"},
         [] {
             return app_config.use_cli && app_config.cli_cfg.telnet_port == 2323 &&
                    app_config.cli_cfg.cli_fe == CLI_FE_TELNET;
         },
         "interpreter front ends"},
        {{"--stdout-refresh=5", "--stdout-refresh-text=tick"},
         [] { return app_config.stdout_refresh == 5 && str(app_config.stdout_refresh_text) == "tick"; },
         "refresh"},
        {{"--video", "--extra-audio"}, [] { return app_config.vid.vid_cnt == 1 && app_config.aud_cnt == 2; }, "video"},
        {{"--", "sip:bob@example.com"}, [] { return app_config.buddy_cnt == 1; }, "after -- only URIs"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(load(c.args), PJ_SUCCESS) << c.what << "\n" << log_text();
        EXPECT_TRUE(c.check()) << c.what;
    }
}

// A sound device is a whole index or -1 (the system's default); any other
// text is a bad command line, never a number read loosely into another device.
TEST_F(ConfigTest, SoundDeviceOptionsTakeWholeIndexesOnly) {
    struct Case {
        const char* value;
        long device;  // what is stored; kBad: the parse fails
    };
    constexpr long kBad = LONG_MIN;
    const Case cases[] = {
        {"0", 0},
        {"3", 3},
        {"-1", -1},
        {"+2", 2},
        {"2147483647", INT_MAX},
        {"4294967295", kBad},   // once saturated into "no index"
        {"-4294967295", kBad},  // once wrapped into 1
        {"2147483648", kBad},
        {"99999999999999999999999", kBad},
        {"abc", kBad},  // once read as 0
        {"2x", kBad},
        {"1.5", kBad},
        {" 1", kBad},
        {"", kBad},
        {"-", kBad},
        {"-2", kBad},
        {"-3", kBad},
    };
    for (const char* option : {"capture-dev", "playback-dev"}) {
        for (const Case& c : cases) {
            const std::string arg = std::string("--") + option + "=" + c.value;
            const pj_status_t status = load({arg});
            const int stored = std::string(option) == "capture-dev" ? app_config.capture_dev : app_config.playback_dev;
            if (c.device == kBad) {
                EXPECT_EQ(status, -1) << arg;
                EXPECT_NE(log_text().find(std::string("Error: expecting a device index or -1 for --") + option),
                          std::string::npos)
                    << arg << "\n"
                    << log_text();
            } else {
                EXPECT_EQ(status, PJ_SUCCESS) << arg << "\n" << log_text();
                EXPECT_EQ(stored, c.device) << arg;
            }
        }
    }
    // The value as the next argument is read the same way.
    EXPECT_EQ(load({"--capture-dev", "abc"}), -1);
    ASSERT_EQ(load({"--playback-dev", "7"}), PJ_SUCCESS);
    EXPECT_EQ(app_config.playback_dev, 7);
}

TEST_F(ConfigTest, LogLevelIsAppliedAtOnce) {
    ASSERT_EQ(load({"--log-level=0"}), PJ_SUCCESS);
    // load() restores 6 for the capture, so look at the record and the effect.
    EXPECT_EQ(app_config.log_cfg.level, 0u);
    std::vector<char*> argv;
    std::string a0 = "pjsua", a1 = "--log-level=3";
    argv = {a0.data(), a1.data()};
    pj_str_t uri;
    ASSERT_EQ(app_load_config(2, argv.data(), &uri), PJ_SUCCESS);
    EXPECT_EQ(pj_log_get_level(), 3);
}

TEST_F(ConfigTest, UriToCallIsReturnedAndAddedOnceToBuddies) {
    pj_str_t uri{};
    ASSERT_EQ(load({"--add-buddy=sip:bob@example.com", "sip:bob@example.com"}, &uri), PJ_SUCCESS);
    EXPECT_EQ(str(uri), "sip:bob@example.com");
    EXPECT_EQ(app_config.buddy_cnt, 1u);
    ASSERT_EQ(load({"<sip:carol@example.com:5070;transport=udp>"}, &uri), PJ_SUCCESS) << log_text();
    EXPECT_EQ(app_config.buddy_cnt, 1u);
}

TEST_F(ConfigTest, ConfigurationFileLine) {
    EXPECT_EQ(app_config_line_tokens("--dis-codec 'speex/16000' # wide band costs too much"),
              (std::vector<std::string>{"--dis-codec", "speex/16000"}));
    struct Case {
        const char* line;
        std::vector<std::string> tokens;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"# only a comment", {}},
        {"\t--no-vad\r\n", {"--no-vad"}},
        {"--id \"Alice Smith <sip:alice@example.com>\"", {"--id", "Alice Smith <sip:alice@example.com>"}},
        {"a#b c", {"a#b", "c"}},
        {"'unterminated quote", {"unterminated quote"}},
    };
    for (const auto& c : cases) EXPECT_EQ(app_config_line_tokens(c.line), c.tokens) << c.line;
}

TEST_F(ConfigTest, ConfigurationFileArgumentsComeBeforeTheCommandLine) {
    const std::string path = write_file("engine.cfg",
                                        "# engine settings\n"
                                        "--dis-codec 'speex/32000' # ultra-wide band off\n"
                                        "--local-port 5090\n");
    ASSERT_EQ(load({"--config-file=" + path, "--local-port=5091"}), PJ_SUCCESS) << log_text();
    ASSERT_EQ(app_config.codec_dis_cnt, 1u);
    EXPECT_EQ(str(app_config.codec_dis[0]), "speex/32000");
    EXPECT_EQ(app_config.udp_cfg.port, 5091u);  // the command line, read later, wins

    // 127 arguments from the file plus the program name: exactly the limit.
    std::string text;
    for (int i = 0; i < 127; ++i) text += "--no-vad\n";
    const std::string full = write_file("full.cfg", text);
    std::vector<std::string> out;
    EXPECT_EQ(app_read_config_file(full.c_str(), {"pjsua"}, out), PJ_SUCCESS);
    EXPECT_EQ(out.size(), 128u);
    EXPECT_EQ(app_read_config_file(full.c_str(), {"pjsua", "--no-tcp"}, out), -1);

    // A line longer than 199 characters is read in pieces, not overrun.
    const std::string long_line = write_file("long.cfg", "--stdout-refresh-text=" + std::string(400, 'x') + "\n");
    EXPECT_EQ(app_read_config_file(long_line.c_str(), {"pjsua"}, out), PJ_SUCCESS);
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out[1].size(), 199u);
}

TEST_F(ConfigTest, RunningEngineKeepsItsInterpreterSettings) {
    ASSERT_EQ(load({"--use-cli", "--cli-telnet-port=2323"}), PJ_SUCCESS);
    app_config_set_running(PJ_TRUE);
    ASSERT_EQ(load(kEngineVector), PJ_SUCCESS);
    EXPECT_TRUE(app_config.use_cli);
    EXPECT_EQ(app_config.cli_cfg.telnet_port, 2323);
    // A failed load does not put them back.
    EXPECT_EQ(load({"--max-calls=2"}), -1);
    EXPECT_FALSE(app_config.use_cli);
    app_config_set_running(PJ_FALSE);
    ASSERT_EQ(load({"--use-cli"}), PJ_SUCCESS);
    ASSERT_EQ(load(kEngineVector), PJ_SUCCESS);
    EXPECT_FALSE(app_config.use_cli);
}

TEST_F(ConfigTest, ListsOfNamesStopAtTheirSize) {
    std::vector<std::string> args;
    for (int i = 0; i < 32; ++i) {
        args.push_back("--dis-codec");
        args.push_back("c" + std::to_string(i));
    }
    ASSERT_EQ(load(args), PJ_SUCCESS);
    EXPECT_EQ(app_config.codec_dis_cnt, 32u);
    args.push_back("--dis-codec=one-too-many");
    EXPECT_EQ(load(args), -1);
    EXPECT_NE(log_text().find("too many codecs"), std::string::npos) << log_text();
}

TEST_F(ConfigTest, PasswordsNeverReachTheLog) {
    EXPECT_EQ(load({"--password=TopSecret1", "--turn-passwd=TopSecret2", "--bogus"}), -1);
    EXPECT_EQ(log_text().find("TopSecret"), std::string::npos) << log_text();
}

}  // namespace
