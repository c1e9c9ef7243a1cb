#include "services/state/NumberText.h"

#include <gtest/gtest.h>

namespace {

using services::NumberText::cleaned;
namespace nt = services::NumberText;

struct Case {
    const char16_t* given;
    QStringView dropped;
    const char16_t* expected;
};

TEST(NumberText, DropsOnlyTheNamedCharactersAndKeepsTheRestInOrder) {
    const Case cases[] = {
        {u"138-0013-8000", nt::kDashPlusBlank, u"13800138000"},
        {u"+86 138 0013 8000", nt::kDashPlusBlank, u"8613800138000"},
        {u"+86 138 0013 8000", nt::kDashPlus, u"86 138 0013 8000"},
        {u"+86-138", nt::kDash, u"+86138"},
        {u"*#12,;p", nt::kDashPlusBlank, u"*#12,;p"},  // service codes pass unchanged
        {u"张三 138", nt::kDashPlusBlank, u"张三138"},
        {u"---", nt::kDashPlusBlank, u""},
        {u"", nt::kDashPlusBlank, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cleaned(QString::fromUtf16(c.given), c.dropped), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.given).toStdString();
}

}  // namespace
