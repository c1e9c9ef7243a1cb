#include "CallPlace.h"

#include "platform/ui/ActionSheet.h"
#include "shell/call/Common.h"
#include "shell/call/DialledNumber.h"
#include "shell/call/PadDisplay.h"
#include "tests/support/ScreenCalling.h"

#include <optional>

namespace {

struct Composition {
    const char* number;
    const char* areaCode;  // nullptr: none stored
    const char* showNum;   // nullptr: none stored
    const char* callNum;
    const char* dialled;
    const char* shown;
};

TEST(DialledNumber, ComposesFromLengthAreaCodeAndShowNum) {
    CallPlace place;
    const Composition cases[] = {
        {"110", "010", nullptr, "110", "110", "110"},               // 3: never an area code
        {"1234", "010", nullptr, "0101234", "0101234", "0101234"},  // 4..8: area code in front
        {"87654321", "010", nullptr, "01087654321", "01087654321", "01087654321"},
        {"87654321", nullptr, nullptr, "87654321", "87654321", "87654321"},  // no area code stored
        {"138001380001", "010", nullptr, "138001380001", "138001380001", "138001380001"},
        {"123456789", "010", nullptr, "123456789", "123456789", "123456789"},  // 9..30 unchanged
        {"123456789012345678901234567890", "010", nullptr, "123456789012345678901234567890",
         "123456789012345678901234567890", "123456789012345678901234567890"},
        {"87654321", "010", "NO", "01087654321", "901087654321", "01087654321"},  // hidden 9
        {"13800138000", nullptr, "NO", "13800138000", "913800138000", "13800138000"},
        {"13800138000", nullptr, "YES", "13800138000", "13800138000", "13800138000"},
        {"12", "010", nullptr, "", "", ""},                              // too short: nothing
        {"1234567890123456789012345678901", nullptr, "NO", "", "", ""},  // 31: nothing
    };
    auto& defaults = platform::UserDefaults::standard();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        c.areaCode ? defaults.setString(keys::Bendiquhao, c.areaCode) : defaults.remove(keys::Bendiquhao);
        c.showNum ? defaults.setString(keys::ShowNum, c.showNum) : defaults.remove(keys::ShowNum);
        const DialledNumber d = DialledNumber::compose(c.number, defaults);
        EXPECT_EQ(d.callNum, c.callNum);
        EXPECT_EQ(d.number, c.dialled);
        EXPECT_EQ(DialledNumber::shown(d.number, defaults), c.shown);
    }
}

struct Placement {
    const char* number;
    CallType type;
    const char* directDial;  // nullptr: absent
    const char* recorded;    // number in the history, nullptr: none
    const char* dialled;     // number of the opened screen, nullptr: none
    const char* toast;       // nullptr: none
};

TEST(Common, CleansChecksRecordsAndOpensTheScreen) {
    const Placement cases[] = {
        {"+86 138-0013-8000", CallType::CallBack, nullptr, "8613800138000", "8613800138000", nullptr},
        {"138 0013 8000", CallType::Direct, "1", "13800138000", "13800138000", nullptr},
        {"138 0013 8000", CallType::Direct, nullptr, "13800138000", "13800138000", nullptr},  // absent lets it through
        {"13800138000", CallType::Direct, "0", nullptr, nullptr, "直拨未注册"},
        {"13800138000", CallType::CallBack, "0", "13800138000", "13800138000", nullptr},  // call-back unaffected
        {"12", CallType::CallBack, nullptr, nullptr, nullptr, nullptr},                   // too short: silent
        {"1-2", CallType::CallBack, nullptr, nullptr, nullptr, "号码无效,请重新输入"},    // passes, cleans to 2
        {"1234567890123456789012345678901", CallType::CallBack, nullptr, nullptr, nullptr, "号码无效,请重新输入"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        CallPlace place;
        auto& defaults = platform::UserDefaults::standard();
        c.directDial ? defaults.setString(keys::DirectDial, c.directDial) : defaults.remove(keys::DirectDial);
        screenCalling().callWithNumber(c.number, QStringLiteral("张三"), c.type);
        const auto records = BrevinDAO::sharedInstance().loadAllCallRecrod();
        if (c.recorded) {
            ASSERT_EQ(records.size(), 1);
            EXPECT_EQ(records[0].phoneNum, c.recorded);
            EXPECT_EQ(records[0].phoneName, "张三");
        } else {
            EXPECT_TRUE(records.isEmpty());
        }
        auto* screen = place.openScreen();
        if (c.dialled) {
            ASSERT_NE(screen, nullptr);
            EXPECT_EQ(screen->number(), c.dialled);
            EXPECT_EQ(screen->dialType(), c.type);
            screen->callBack();
        } else {
            EXPECT_EQ(screen, nullptr);
        }
        const QStringList toasts = platform::ui::Toast::shownTexts();
        if (c.toast)
            EXPECT_EQ(toasts, QStringList{c.toast});
        else
            EXPECT_TRUE(toasts.isEmpty()) << toasts.join(",").toStdString();
        settle();
    }
}

TEST(Common, NullNameRecordsNothingEmptyNameDoes) {
    CallPlace place;
    screenCalling().callWithNumber("13800138000", QString(), CallType::CallBack);
    ASSERT_NE(place.openScreen(), nullptr);
    place.openScreen()->callBack();
    EXPECT_TRUE(BrevinDAO::sharedInstance().loadAllCallRecrod().isEmpty());
    screenCalling().callWithNumber("13800138000", QString(""), CallType::CallBack);
    EXPECT_EQ(BrevinDAO::sharedInstance().loadAllCallRecrod().size(), 1);
}

class RecordingPad : public PadDisplay {
public:
    void setNewTitle(const QString& text) override { titles.append(text); }
    QStringList titles;
};

TEST(Common, PlacedCallEmptiesThePadDisplay) {
    CallPlace place;
    RecordingPad pad;
    screenCalling().callWithNumber("12", "x", CallType::CallBack);
    EXPECT_TRUE(pad.titles.isEmpty());
    screenCalling().callWithNumber("13800138000", "x", CallType::CallBack);
    EXPECT_EQ(pad.titles, QStringList{""});
}

TEST(BalanceGate, MoneyZeroWinsThenExpiryAnyOtherTextPasses) {
    struct Case {
        const char* money;
        const char* moneyDate;
        bool passes;
        const char* toast;
    } cases[] = {
        {"0", "1", false, "余额不足,请充值后再使用!"},
        {"0", nullptr, false, "余额不足,请充值后再使用!"},
        {"0.00", nullptr, true, nullptr},
        {"12.5", "1", false, "余额已过期,请充值后再使用!"},
        {nullptr, "0", true, nullptr},
        {nullptr, nullptr, true, nullptr},
    };
    for (const auto& c : cases) {
        CallPlace place;
        auto& defaults = platform::UserDefaults::standard();
        c.money ? defaults.setString(keys::Money, c.money) : defaults.remove(keys::Money);
        c.moneyDate ? defaults.setString(keys::MoneyDate, c.moneyDate) : defaults.remove(keys::MoneyDate);
        EXPECT_EQ(screenCalling().balanceGatePasses(), c.passes) << (c.money ? c.money : "-");
        if (c.toast)
            EXPECT_EQ(platform::ui::Toast::shownTexts(), QStringList{c.toast});
        else
            EXPECT_TRUE(platform::ui::Toast::shownTexts().isEmpty());
    }
}

TEST(CallTypeChoice, SheetWithDirectDialOtherwiseCallBackAtOnce) {
    struct Case {
        const char* directDial;
        int answer;                            // -1: no sheet expected
        std::optional<CallType> expectedType;  // none: no call
        const char* recordedName;
    } cases[] = {
        {"1", 0, CallType::Direct, "13800138000"},  // after the sheet: the number stands in for the empty name
        {"1", 1, CallType::CallBack, "13800138000"}, {"1", 2, std::nullopt, nullptr},  // 取消
        {nullptr, -1, CallType::CallBack, ""},  // without the sheet: the name as held
        {"0", -1, CallType::CallBack, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        CallPlace place;
        auto& defaults = platform::UserDefaults::standard();
        c.directDial ? defaults.setString(keys::DirectDial, c.directDial) : defaults.remove(keys::DirectDial);
        screenCalling().showCallTypeView("13800138000", QString(""), Common::nameOrNumber(QString(""), "13800138000"));
        ASSERT_NO_FATAL_FAILURE(answerCallTypeChoice(c.answer));
        auto* screen = place.openScreen();
        if (!c.expectedType) {
            EXPECT_EQ(screen, nullptr);
            EXPECT_TRUE(BrevinDAO::sharedInstance().loadAllCallRecrod().isEmpty());
        } else {
            ASSERT_NE(screen, nullptr);
            EXPECT_EQ(screen->dialType(), c.expectedType);
            const auto records = BrevinDAO::sharedInstance().loadAllCallRecrod();
            ASSERT_EQ(records.size(), 1);
            EXPECT_EQ(records[0].phoneName, c.recordedName);
            screen->callBack();
        }
        settle();
    }
}

}  // namespace
