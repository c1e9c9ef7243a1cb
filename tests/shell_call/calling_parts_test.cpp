// The pieces of placing a call, without a window: the number check, the
// two gates, the call-type choice and the start, each on a settings store
// and a database of the test's own, with a presenter that records what
// the user would see.
#include "CallPlace.h"

#include "shell/call/BalanceGate.h"
#include "shell/call/CallNumberCheck.h"
#include "shell/call/CallPresenter.h"
#include "shell/call/CallStart.h"
#include "shell/call/CallTypeChoice.h"
#include "shell/call/Common.h"
#include "shell/call/DirectDialGate.h"
#include "shell/call/PadDisplay.h"

#include <optional>

namespace {

// Records the toasts and counts the times the call-type sheet is asked for. When an answer is set,
// it is given at once. With no answer the callback is never called, which is how "取消" looks to the
// code under test.
class RecordingPresenter : public CallPresenter {
public:
    void toast(const QString& text) override { toasts << text; }
    void askCallType(std::function<void(CallType)> chosen) override {
        ++asked;
        if (answer) chosen(*answer);
    }
    QStringList toasts;
    int asked = 0;
    std::optional<CallType> answer;  // none: "取消"
};

// Records each title the pad's display is given; an empty title means the display was emptied.
class RecordingPad : public PadDisplay {
public:
    void setNewTitle(const QString& text) override { titles.append(text); }
    QStringList titles;
};

struct Placed {
    QString number;
    QString name;
    CallType type;
    // Defaulted equality lets an optional<Placed> be compared whole in EXPECT_EQ.
    bool operator==(const Placed&) const = default;
};

// An empty settings store and a history of the test's own.
struct CallingPlace {
    // Removing the preferences file and reloading gives the process-wide store an empty start for
    // each case.
    CallingPlace() {
        processDataDir();
        QFile::remove(platform::Paths::preferencesFile());
        settings.reload();
        const QString path = QDir(folder.path()).filePath("main_db.sqlite");
        QFile::copy(QStringLiteral(PHONE_BUNDLE_DIR "/main_db.sqlite"), path);
        // The copied database is made readable and writable by its owner so that the DAO can
        // record calls in it.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        history = std::make_unique<BrevinDAO>(path);
        // setupDB must succeed, or later recorded() results would mean nothing.
        EXPECT_TRUE(history->setupDB());
    }
    // A null value removes the key, so a table can tell "absent" (nullptr) apart from an empty
    // string.
    void set(const char* key, const char* value) { value ? settings.setString(key, value) : settings.remove(key); }
    QStringList recorded() const {
        QStringList rows;
        // Each history row is written as "number/name" to keep the comparisons short.
        for (const CallRecord& r : history->loadAllCallRecrod()) rows << r.phoneNum + "/" + r.phoneName;
        return rows;
    }

    // The settings are the process-wide standard store, which is why the constructor clears it
    // first.
    platform::UserDefaults& settings = platform::UserDefaults::standard();
    QTemporaryDir folder;
    std::unique_ptr<BrevinDAO> history;
    RecordingPresenter presenter;
};

// Length is checked twice. Before cleaning, fewer than three characters is Ignored ("12"). After
// cleaning, the result must have three to thirty characters. For example, "+ 1" is three
// characters long as handed on but cleans to "1", which makes it Invalid. Thirty ones followed by
// a space are 31 characters raw but clean to 30, which makes them Dialable. Ignored and Invalid
// both leave cleaned empty.
TEST(CallNumberCheckTable, ShortIsIgnoredCleanedMustBeThreeToThirty) {
    using V = CallNumberCheck::Verdict;
    const struct {
        QString number;
        V verdict;
        const char* cleaned;
    } cases[] = {
        {QString(), V::Ignored, ""},
        {"", V::Ignored, ""},
        {"12", V::Ignored, ""},
        {"1-2", V::Invalid, ""},  // long enough as handed on, 1 character once cleaned
        {"+ 1", V::Invalid, ""},
        {"110", V::Dialable, "110"},
        {"1-2-3", V::Dialable, "123"},
        {"+86 138-0013-8000", V::Dialable, "8613800138000"},
        {"abc", V::Dialable, "abc"},  // only "-", "+" and blanks go
        {"(010)1234", V::Dialable, "(010)1234"},
        {QString(30, '1'), V::Dialable, "111111111111111111111111111111"},
        {QString(31, '1'), V::Invalid, ""},
        {QString(30, '1') + " ", V::Dialable, "111111111111111111111111111111"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number.toStdString());
        const auto result = CallNumberCheck::check(c.number);
        EXPECT_EQ(result.verdict, c.verdict);
        EXPECT_EQ(result.cleaned, QString(c.cleaned));
    }
}

// In this table only the exact text "0" counts as used up: "0.00" and "" pass. A moneyDate of "1"
// fails with the expiry toast, while "0" or an absent value passes. When both checks fail, only
// the used-up toast is shown.
TEST(BalanceGateTable, UsedUpWinsOverExpired) {
    const struct {
        const char* money;
        const char* moneyDate;
        bool passes;
        const char* toast;
    } cases[] = {
        {"0", "1", false, "余额不足,请充值后再使用!"},
        {"0", nullptr, false, "余额不足,请充值后再使用!"},
        {"0.00", nullptr, true, nullptr},
        {"", "", true, nullptr},
        {"12.5", "1", false, "余额已过期,请充值后再使用!"},
        {nullptr, "1", false, "余额已过期,请充值后再使用!"},
        {nullptr, "0", true, nullptr},
        {nullptr, nullptr, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.money ? c.money : "-") + "/" + (c.moneyDate ? c.moneyDate : "-"));
        CallingPlace place;
        place.set("money", c.money);
        place.set("moneyDate", c.moneyDate);
        EXPECT_EQ(BalanceGate(place.settings, place.presenter).passes(), c.passes);
        EXPECT_EQ(place.presenter.toasts, c.toast ? QStringList{c.toast} : QStringList{});
    }
}

// Only a DirectDial value of exactly "0" stops a call, and only a direct one: "00", "" and an
// absent value all allow it, and a call-back always passes.
TEST(DirectDialGateTable, OnlyADirectCallWithoutAnAccountIsStopped) {
    const struct {
        const char* directDial;
        CallType type;
        bool allows;
    } cases[] = {
        {"0", CallType::Direct, false},    {"0", CallType::CallBack, true}, {"1", CallType::Direct, true},
        {nullptr, CallType::Direct, true}, {"", CallType::Direct, true},    {"00", CallType::Direct, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.directDial ? c.directDial : "-");
        CallingPlace place;
        place.set("DirectDial", c.directDial);
        EXPECT_EQ(DirectDialGate(place.settings, place.presenter).allows(c.type), c.allows);
        EXPECT_EQ(place.presenter.toasts, c.allows ? QStringList{} : QStringList{"直拨未注册"});
    }
}

// The sheet is asked for only when DirectDial is "1". In that case the answer picks the type and
// the name "after" is placed, and a cancel places nothing. Any other value skips the sheet and
// places a call-back under the name "held".
TEST(CallTypeChoiceTable, SheetOnlyWithDirectDialOneAndItsAnswerDecides) {
    const struct {
        const char* directDial;
        std::optional<CallType> answer;
        bool asked;
        std::optional<Placed> placed;
    } cases[] = {
        {"1", CallType::Direct, true, Placed{"10086", "after", CallType::Direct}},
        {"1", CallType::CallBack, true, Placed{"10086", "after", CallType::CallBack}},
        {"1", std::nullopt, true, std::nullopt},  // 取消
        {nullptr, std::nullopt, false, Placed{"10086", "held", CallType::CallBack}},
        {"0", std::nullopt, false, Placed{"10086", "held", CallType::CallBack}},
        {"", std::nullopt, false, Placed{"10086", "held", CallType::CallBack}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.directDial ? c.directDial : "-");
        CallingPlace place;
        place.set("DirectDial", c.directDial);
        place.presenter.answer = c.answer;
        std::optional<Placed> placed;
        CallTypeChoice(place.settings, place.presenter)
            .choose("10086", "held", "after", [&](const QString& number, const QString& name, CallType type) {
                placed = {number, name, type};
            });
        EXPECT_EQ(place.presenter.asked, c.asked ? 1 : 0);
        EXPECT_EQ(placed, c.placed);
    }
}

// The single entry as the screens use it: what is recorded, which in-call
// screen opens, what the user is told and whether the pad's display empties.
TEST(CommonTable, GateThenCheckThenRecordOpenAndEmptyThePad) {
    const struct {
        const char* number;
        CallType type;
        const char* directDial;
        QString name;
        QStringList recorded;
        std::optional<Placed> opened;
        const char* toast;
    } cases[] = {
        {"+86 138-0013-8000",
         CallType::CallBack,
         nullptr,
         "张三",
         {"8613800138000/张三"},
         Placed{"8613800138000", "张三", CallType::CallBack},
         nullptr},
        {"138 0013 8000",
         CallType::Direct,
         "1",
         "张三",
         {"13800138000/张三"},
         Placed{"13800138000", "张三", CallType::Direct},
         nullptr},
        {"13800138000", CallType::Direct, "0", "张三", {}, std::nullopt, "直拨未注册"},
        {"12", CallType::Direct, "0", "张三", {}, std::nullopt, "直拨未注册"},  // the gate comes first
        {"13800138000",
         CallType::CallBack,
         "0",
         "张三",
         {"13800138000/张三"},
         Placed{"13800138000", "张三", CallType::CallBack},
         nullptr},
        {"12", CallType::CallBack, nullptr, "张三", {}, std::nullopt, nullptr},
        {"1-2", CallType::CallBack, nullptr, "张三", {}, std::nullopt, "号码无效,请重新输入"},
        {"1234567890123456789012345678901", CallType::Direct, nullptr, "张三", {}, std::nullopt, "号码无效,请重新输入"},
        {"10086", CallType::CallBack, nullptr, QString(), {}, Placed{"10086", QString(), CallType::CallBack}, nullptr},
        {"10086", CallType::CallBack, nullptr, "", {"10086/"}, Placed{"10086", "", CallType::CallBack}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        CallingPlace place;
        place.set("DirectDial", c.directDial);
        RecordingPad pad;
        std::optional<Placed> opened;
        // Common receives the settings, the history, the presenter, a callback that opens the
        // in-call screen and a function that returns the pad whose display it empties.
        const Common common({place.settings, *place.history, place.presenter,
                             [&](const QString& number, const QString& name, CallType type) {
                                 opened = {number, name, type};
                             },
                             [&pad]() -> PadDisplay* { return &pad; }});
        common.callWithNumber(c.number, c.name, c.type);
        EXPECT_EQ(place.recorded(), c.recorded);
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(place.presenter.toasts, c.toast ? QStringList{c.toast} : QStringList{});
        // The pad is emptied only when a screen opened; refused and ignored numbers keep what was
        // typed.
        EXPECT_EQ(pad.titles, c.opened ? QStringList{""} : QStringList{});
    }
}

TEST(CommonTable, ChoiceOnTheSheetPlacesThroughTheGate) {
    CallingPlace place;
    place.set("DirectDial", "1");
    std::optional<Placed> opened;
    // The pad function returns nullptr here, so there is no pad to empty after placing.
    const Common common({place.settings, *place.history, place.presenter,
                         [&](const QString& number, const QString& name, CallType type) {
                             opened = {number, name, type};
                         },
                         [] { return nullptr; }});
    place.presenter.answer = CallType::Direct;
    // With DirectDial "1" and the sheet answering Direct, the number is still cleaned before
    // placing. The name from nameOrNumber, here the typed number because the name is empty, is
    // both opened and recorded.
    common.showCallTypeView("138-0013-8000", "", Common::nameOrNumber("", "138-0013-8000"));
    EXPECT_EQ(opened, (Placed{"13800138000", "138-0013-8000", CallType::Direct}));
    EXPECT_EQ(place.recorded(), QStringList{"13800138000/138-0013-8000"});
}

}  // namespace
