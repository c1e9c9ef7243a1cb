/*
 * Captures log output through a replacement log function and checks three things: the level
 * filter, the sender and formatted text in a line, and the cutting of an overlong message. Each
 * test starts with only the sender decoration. Teardown restores level 0, removes the log function
 * and restores the time, sender and newline decorations that other tests start from.
 */
#include "engine/base/pj_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Holds the level and text of each line the capture function received, in order of arrival.
std::vector<std::pair<int, std::string>> g_lines;

void capture(int level, const char* line, int len) {
    // The line is copied by its given length rather than up to a terminator.
    g_lines.emplace_back(level, std::string(line, static_cast<size_t>(len)));
}

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_lines.clear();
        pj_log_set_log_func(&capture);
        pj_log_set_decor(PJ_LOG_HAS_SENDER);
    }
    void TearDown() override {
        pj_log_set_level(0);
        pj_log_set_log_func(nullptr);
        pj_log_set_decor(PJ_LOG_HAS_TIME | PJ_LOG_HAS_SENDER | PJ_LOG_HAS_NEWLINE);
    }
};

TEST_F(LogTest, WritesOnlyLinesAtOrBelowTheLevel) {
    struct Case {
        int configured;
        int line_level;
        bool written;
    };
    const Case cases[] = {
        {0, 1, false}, {1, 1, true}, {1, 2, false}, {4, 4, true}, {4, 5, false}, {6, 6, true},
    };
    for (const auto& c : cases) {
        g_lines.clear();
        pj_log_set_level(c.configured);
        // A line is written only when its level is at or below the configured level. Level 0
        // writes nothing, as the first case shows.
        PJ_LOG(c.line_level, ("sender", "value %d", 7));
        EXPECT_EQ(g_lines.size(), c.written ? 1u : 0u) << "level " << c.configured << " line " << c.line_level;
    }
}

TEST_F(LogTest, LineCarriesSenderAndFormattedText) {
    pj_log_set_level(2);
    PJ_LOG(2, ("sip_transport_udp", "check verify error: %02x : %02x", 0x53, 0x49));
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0].first, 2);
    const std::string& line = g_lines[0].second;
    EXPECT_NE(line.find("sip_transport_udp"), std::string::npos);
    EXPECT_NE(line.find("check verify error: 53 : 49"), std::string::npos);
    // Without the newline decoration the line ends with the last formatted character.
    EXPECT_EQ(line.back(), '9');  // no newline without the decoration
}

TEST_F(LogTest, OverlongMessageIsCutNotOverrun) {
    pj_log_set_level(1);
    pj_log_set_decor(PJ_LOG_HAS_SENDER | PJ_LOG_HAS_NEWLINE);
    // A message three times the maximum forces a cut. The written line must stay shorter than
    // PJ_LOG_MAX_SIZE and still end with the newline decoration.
    std::string huge(3 * PJ_LOG_MAX_SIZE, 'x');
    PJ_LOG(1, ("s", "%s", huge.c_str()));
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_LT(g_lines[0].second.size(), static_cast<size_t>(PJ_LOG_MAX_SIZE));
    EXPECT_EQ(g_lines[0].second.back(), '\n');
}

}  // namespace
