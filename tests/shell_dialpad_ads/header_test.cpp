#include "AdsPlace.h"

#include "localservice/http/Md5.h"
#include "platform/core/Bundle.h"
#include "services/state/BalanceReply.h"
#include "shell/dialpad/DialPadHeader.h"

#include <QLabel>
#include <optional>

using localservice::Reply;

namespace {

constexpr char kBalance[] = "/api/user2.0/balance.php";
constexpr char kInfo[] = "/api/user2.0/getinfo.php";

platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

void setOrRemove(const char* key, const char* value) {
    if (value)
        defaults().setString(key, value);
    else
        defaults().remove(key);
}

struct Shown {
    AdsPlace& place;
    QWidget screen;
    DialPadHeader header{&screen};

    explicit Shown(AdsPlace& p) : place(p) {}
    // Asks the balance and waits for the answer to be handled.
    void appear() {
        const size_t before = place.server.requestsTo(kBalance).size();
        header.viewWillAppear();
        EXPECT_TRUE(waitFor([&] {
            return place.server.requestsTo(kBalance).size() >= before + 1 && header.pendingRequests() == 0;
        }));
    }
    QString right() const { return header.rightLabel()->text(); }
};

TEST(DialPadHeader, BalanceRepliesAreShownAndStoredAsTheSettingsSay) {
    struct Case {
        const char* name;
        const char* baoyue;   // "baoyueOrLiuliang"; nullptr: absent
        const char* showMin;
        const char* rate;
        const char* content;  // "CONTENT"
        const char* reply;
        const char* shown;
        const char* money;    // stored; nullptr: nothing stored
        const char* moneyDate;
    };
    const char* unchanged = "正在查询账户余额...";
    const Case cases[] = {
        {"balance", "0", "0", nullptr, nullptr, "1|12.5|2030/01/01", "余额:12.5元", "12.5", "0"},
        {"minus zero", "0", "0", nullptr, nullptr, "1|-0|2030/01/01", "余额:0元", "0", "0"},
        {"minutes", "0", "1", "0.2", nullptr, "1|10|2030/01/01", "50.00分钟", nullptr, nullptr},
        {"minutes given", "0", "1", "0.2", nullptr, "1|30分钟|2030/01/01", "30分钟", nullptr, nullptr},
        {"no rate", "0", "1", nullptr, nullptr, "1|10|2030/01/01", "余额:10元", "10", "0"},
        {"zero rate", "0", "1", "0", nullptr, "1|10|2030/01/01", "余额:10元", "10", "0"},
        {"word rate", "0", "1", "abc", nullptr, "1|10|2030/01/01", "余额:10元", "10", "0"},
        {"monthly", "1", "1", "0.2", "", "1|10|2030/01/01", "包月", nullptr, nullptr},
        {"monthly text", "1", "0", nullptr, "包月套餐:每月30元", "1|10|2030/01/01", "包月套餐:每月30元", nullptr, nullptr},
        {"plan unset", nullptr, "1", "0.2", nullptr, "1|8.8|2030/01/01", "余额:8.8元", "8.8", "0"},
        {"plan empty", "", "1", "0.2", nullptr, "1|8.8|2020/01/01", "余额:8.8元", "8.8", "1"},
        {"plan unknown", "2", "0", nullptr, nullptr, "1|10|2030/01/01", unchanged, nullptr, nullptr},
        {"two fields", "0", "0", nullptr, nullptr, "0|余额不足", unchanged, nullptr, nullptr},
        {"four fields", "0", "0", nullptr, nullptr, "1|10|2030/01/01|x", unchanged, nullptr, nullptr},
        {"refused", "0", "0", nullptr, nullptr, "0|10|2030/01/01", "查询失败!", nullptr, nullptr},
        {"no amount", "0", "0", nullptr, nullptr, "1||2030/01/01", "查询失败!", nullptr, nullptr},
        {"empty", "0", "0", nullptr, nullptr, "", unchanged, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        AdsPlace place;
        setOrRemove(keys::BaoyueOrLiuliang, c.baoyue);
        setOrRemove(keys::ShowMin, c.showMin);
        setOrRemove(keys::Rate, c.rate);
        setOrRemove(keys::Content, c.content);
        place.server.scriptNext(kBalance, Reply::text(c.reply));
        Shown shown(place);
        EXPECT_EQ(shown.right(), QString(unchanged)) << c.name;
        shown.appear();
        EXPECT_EQ(shown.right(), QString::fromUtf8(c.shown)) << c.name;
        EXPECT_EQ(defaults().string(keys::Money), c.money ? std::optional<QString>(c.money) : std::nullopt) << c.name;
        EXPECT_EQ(defaults().string(keys::MoneyDate), c.moneyDate ? std::optional<QString>(c.moneyDate) : std::nullopt)
            << c.name;
    }
}

TEST(DialPadHeader, TheBalanceRequestCarriesItsFieldsInOrderAndClosesTheConnection) {
    AdsPlace place;
    Shown shown(place);
    shown.appear();
    // The local service's own answer for the demo account.
    EXPECT_EQ(shown.right(), QStringLiteral("余额:12.5元"));
    const auto request = place.server.lastRequestTo(kBalance);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->fieldNames(),
              (std::vector<std::string>{"mobile", "account", "softid", "md5", "multiAgent", "apn", "version"}));
    const std::string softId = platform::Bundle::soft("soft-id").value_or("").toStdString();
    const std::string key = platform::Bundle::deploy("sign-key-3").value_or("").toStdString();
    EXPECT_EQ(request->fieldOr("mobile"), "13800138000");
    EXPECT_EQ(request->fieldOr("account"), "8001");
    EXPECT_EQ(request->fieldOr("md5"), localservice::md5Hex("13800138000" + softId + key));
    EXPECT_EQ(request->header("Connection").value_or(""), "close");

    // A failed request leaves the header as it was.
    place.server.scriptAlways(kBalance, Reply::dropped());
    shown.appear();
    EXPECT_EQ(shown.right(), QStringLiteral("余额:12.5元"));
}

TEST(DialPadHeader, NoBalanceIsAskedWithoutABoundAccount) {
    AdsPlace place;
    defaults().remove(keys::LoginUserNumber);
    Shown shown(place);
    shown.header.viewWillAppear();
    EXPECT_EQ(shown.right(), QString());
    waitFor([] { return false; }, 100);
    EXPECT_TRUE(place.server.requestsTo(kBalance).empty());
}

TEST(DialPadHeader, TheExpiryDateDecidesWhetherTheBalanceHasExpired) {
    struct Case {
        const char* date;
        const char* moneyDate;
    };
    const Case cases[] = {{"2026/04/30", "1"}, {"2026/05/01", "0"}, {"2026/05/02", "0"}, {"2027/01/01", "0"},
                          {"2025/12/31", "1"}, {"not a date", "1"}, {"", "1"},
                          // The forms the phone's date formatter also reads.
                          {"2030/1/1", "0"}, {"2026/5/1", "0"}, {"2026/4/30", "1"}, {"2030/01/01\n", "0"},
                          {" 2030/01/01 ", "0"}, {"2030/01/01 00:00:00", "0"}, {"2026/05/01 23:59:59", "0"},
                          {"2026/04/30 23:59", "1"},
                          // Still no date.
                          {"2030-01-01", "1"}, {"2030/13/01", "1"}, {"2030/02/30", "1"}, {"2030/01/01x", "1"},
                          {"30/01/01", "1"}};
    for (const Case& c : cases) {
        AdsPlace place;  // today is 2026/05/01
        place.server.scriptNext(kBalance, Reply::text(std::string("1|5|") + c.date));
        Shown shown(place);
        shown.appear();
        EXPECT_EQ(defaults().string(keys::MoneyDate), std::optional<QString>(c.moneyDate)) << c.date;
        EXPECT_EQ(defaults().string(keys::Money), std::optional<QString>("5")) << c.date;
    }
}

TEST(DialPadHeader, TheOnlineCountNeedsASecondField) {
    struct Case {
        std::optional<std::string> reply;  // nothing: the local service's own answer
        const char* shown;
    };
    const Case cases[] = {
        {std::nullopt, "在线人数:1286"},
        {"1|86", "在线人数:86"},
        {"1", "在线"},
        {"", "在线"},
    };
    for (const Case& c : cases) {
        AdsPlace place;
        if (c.reply) place.server.scriptNext(kInfo, Reply::text(*c.reply));
        Shown shown(place);
        EXPECT_EQ(shown.header.leftLabel()->text(), QStringLiteral("在线"));
        shown.header.requestData();
        ASSERT_TRUE(waitFor([&] { return place.server.requestsTo(kInfo).size() == 1 && shown.header.pendingRequests() == 0; }));
        EXPECT_EQ(shown.header.leftLabel()->text(), QString::fromUtf8(c.shown)) << c.reply.value_or("(service)");
        const auto request = place.server.lastRequestTo(kInfo);
        EXPECT_EQ(request->fieldNames(), (std::vector<std::string>{"mobile", "softid", "platform", "md5", "multiAgent"}));
        EXPECT_EQ(request->fieldOr("platform"), "iphone");
    }
    // A failed request leaves "在线".
    AdsPlace place;
    place.server.scriptAlways(kInfo, Reply::dropped());
    Shown shown(place);
    shown.header.requestData();
    ASSERT_TRUE(waitFor([&] { return shown.header.pendingRequests() == 0; }, 60000)) << place.server.requestsTo(kInfo).size();
    EXPECT_EQ(shown.header.leftLabel()->text(), QStringLiteral("在线"));
}

TEST(BalanceReply, MinutesAtTheRate) {
    AdsPlace place;
    struct Case {
        const char* rate;
        const char* amount;
        std::optional<QString> text;
    };
    const Case cases[] = {
        {"0.2", "10", QStringLiteral("50.00分钟")},   {"0.15", "10", QStringLiteral("66.67分钟")},
        {"0.10", "12.5元", QStringLiteral("125.00分钟")}, {"0.2", "30分钟", QStringLiteral("30分钟")},
        {"0", "10", std::nullopt},                     {nullptr, "10", std::nullopt},
        {"", "10", std::nullopt},                      {"1e-45", "1e38", std::nullopt},
    };
    for (const Case& c : cases) {
        setOrRemove(keys::Rate, c.rate);
        EXPECT_EQ(services::BalanceReply::minutesText(c.amount), c.text) << (c.rate ? c.rate : "(none)") << " " << c.amount;
    }
}

}  // namespace
