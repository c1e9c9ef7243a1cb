#include "screens/recharge/CardRechargeReply.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct ReplyCase {
    const char* reply;
    std::optional<QString> toast;
    std::optional<QString> certNumber;
};

TEST(CardRechargeReply, ReadsWhatTheFormShowsAndKeeps) {
    const ReplyCase cases[] = {
        {"", std::nullopt, std::nullopt},
        {"1", QStringLiteral("充值成功"), std::nullopt},
        {"1|a|b|c|d|e", QStringLiteral("充值成功"), std::nullopt},
        {"1|a|b|c|d|e|C9|h", QStringLiteral("充值成功"), QStringLiteral("C9")},
        {"1|a|b|c|d|e|", QStringLiteral("充值成功"), QString()},
        {"0|卡号或密码错误", QStringLiteral("卡号或密码错误"), std::nullopt},
        {"0|<b>x</b>|b|c|d|e|C9", QStringLiteral("<b>x</b>"), std::nullopt},
        {"0", std::nullopt, std::nullopt},
        {"garbage", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        const CardRechargeReply read = CardRechargeReply::read(QString::fromUtf8(c.reply));
        EXPECT_EQ(read.toast, c.toast);
        EXPECT_EQ(read.certNumber.has_value(), c.certNumber.has_value());
        if (read.certNumber && c.certNumber) {
            EXPECT_EQ(*read.certNumber, *c.certNumber);
        }
    }
}

}  // namespace
