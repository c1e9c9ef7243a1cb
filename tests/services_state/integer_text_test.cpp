#include "services/state/IntegerText.h"

#include <gtest/gtest.h>

TEST(IntegerText, ReadsLeadingDigitsLikeThePhonePlatform) {
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"1", 1},
        {"01", 1},
        {" 1", 1},
        {"1abc", 1},
        {"+1", 1},
        {"-1", -1},
        {"abc", 0},
        {"", 0},
        {"a1", 0},
        {"1.9", 1},
        {"２", 0},
        {"\t\n7x", 7},
        {"- 1", 0},
        {"00000000000000000001", 1},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(services::IntegerText::intValue(QString::fromUtf8(c.text)), c.value) << c.text;
}
