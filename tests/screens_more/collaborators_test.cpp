// The More tab's collaborators, each without the tab: the addresses it
// opens, the log-out, the balance query, the menu and the page text.
#include "MorePlace.h"

#include "screens/more/AccountLogout.h"
#include "screens/more/BalanceQuery.h"
#include "screens/more/BalanceText.h"
#include "screens/more/InfoPageRequest.h"
#include "screens/more/MoreMenu.h"
#include "screens/more/ServiceLinks.h"

#include <QMap>

namespace {

platform::UserDefaults& defaults() {
    return platform::UserDefaults::standard();
}

TEST(ServiceLinksTable, WebsiteAddressGetsASchemeOnlyWhenItHasNoneAndItsAmpersands) {
    MorePlace place;
    // The address opened for a stored "webAdd"; the stored value stays as it came.
    auto opened = [](const QString& stored) {
        defaults().setString("webAdd", stored);
        const QString address = ServiceLinks(defaults()).website();
        EXPECT_EQ(defaults().string("webAdd"), stored);
        return address;
    };
    EXPECT_EQ(opened("www.example.com"), "http://www.example.com");
    EXPECT_EQ(opened("http://www.example.com/a"), "http://www.example.com/a");
    EXPECT_EQ(opened("https://x"), "https://x");
    EXPECT_EQ(opened("HTTPS://x"), "HTTPS://x");
    // The configuration reply stored every "&" as "$".
    EXPECT_EQ(opened("www.example.com/a?b=1$c=2"), "http://www.example.com/a?b=1&c=2");
    EXPECT_EQ(opened("http://x/?a=1$b=2$c=3"), "http://x/?a=1&b=2&c=3");
}

TEST(ServiceLinksTable, CustomerServiceOnlyWithANumber) {
    struct Case {
        const char* stored;  // nullptr: none
        bool offered;
        const char* call;
    } cases[] = {
        {nullptr, false, ""},
        {"", false, ""},
        {"  ", false, ""},
        {"4008001234", true, "tel:4008001234"},
    };
    MorePlace place;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        c.stored ? defaults().setString("kefuCall", c.stored) : defaults().remove("kefuCall");
        const ServiceLinks links(defaults());
        EXPECT_EQ(links.hasCustomerService(), c.offered);
        EXPECT_EQ(links.customerServiceCall(), QString(c.call));
    }
}

TEST(AccountLogoutTable, StopsTheEngineRemovesTheLoginKeysAndShowsTheBindingScreen) {
    MorePlace place;
    const std::pair<const char*, bool> stored[] = {
        {"LOGIN_USER_PASS", false}, {"LOGIN_USER_REPASS", false}, {"zuixinyouhui", false}, {"vipName", false},
        {"vipUrl", false},          {"CERT_NUM", true},           {"DirectDial", true},    {"money", true}};
    for (const auto& [key, stays] : stored) defaults().setString(key, "x");
    int stops = 0;
    int bindingScreens = 0;
    const AccountLogout logout({[&] { ++stops; }, defaults(), [&] { ++bindingScreens; }});
    logout.logOut();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(bindingScreens, 1);
    EXPECT_FALSE(defaults().contains("LOGIN_USER_KEY"));
    EXPECT_FALSE(defaults().contains("LOGIN_USER_NUMBER"));
    for (const auto& [key, stays] : stored) EXPECT_EQ(defaults().contains(key), stays) << key;
}

TEST(BalanceQueryTable, ReplyGivesTheTextTheRefusalOrNothing) {
    using Kind = BalanceQuery::Outcome::Kind;
    struct Case {
        const char* reply;
        Kind kind;
        const char* text;
    } cases[] = {
        {"1|10|2016-12-31", Kind::Balance, "可用分钟:66.67分钟 \n\n 有效期:2016-12-31"},
        {"1|10", Kind::Nothing, ""},
        {"1|10|2016-12-31|x", Kind::Nothing, ""},
        {"", Kind::Nothing, ""},
        {"0|10|2016-12-31", Kind::Refused, ""},
        {"1||2016-12-31", Kind::Refused, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        MorePlace place;
        defaults().setString("baoyueOrLiuliang", "0");
        defaults().setString("showMin", "1");
        defaults().setString("rate", "0.15");
        place.service.scriptNext("/api/user2.0/balance.php", localservice::Reply::text(c.reply));
        platform::HttpClient http;
        BalanceQuery query(http, place.services);
        std::optional<BalanceQuery::Outcome> outcome;
        query.send([&](const platform::HttpResponse& r) { outcome = query.answered(r); },
                   [&](const platform::HttpResponse&) { FAIL() << "no answer"; });
        ASSERT_TRUE(waitFor([&] { return http.pendingCount() == 0; }));
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->kind, c.kind);
        EXPECT_EQ(outcome->text, QString(c.text));
        const auto request = place.service.lastRequestTo("/api/user2.0/balance.php");
        ASSERT_TRUE(request);
        EXPECT_EQ(request->fieldNames(),
                  std::vector<std::string>({"mobile", "account", "softid", "md5", "multiAgent", "apn", "version"}));
    }
}

// The balance query and the page request ask as the context they were
// given says, not as the process's own store does: its subscriber, its
// business server, its plan settings, its clock and its diagnostic log.
TEST(MoreRequests, CarryTheirContextsSubscriberAndWriteItsLog) {
    MorePlace place;
    defaults().setString("baoyueOrLiuliang", "0");
    defaults().setString("showMin", "0");
    TestServiceContext own(place.bundle.bundleDir());
    auto& settings = own.settings();
    settings.setString("LOGIN_USER_KEY", "13900001111");
    settings.setString("LOGIN_USER_NUMBER", "8123");
    settings.setString("REQUSET_IP", place.base() + QString::fromLatin1(localservice::kBusinessBasePath));
    settings.setString("baoyueOrLiuliang", "1");
    settings.setString("CONTENT", "畅聊套餐");
    place.service.scriptNext(BusinessServerPlace::path("balance.php"), localservice::Reply::text("1|10|2016-12-31"));
    place.service.scriptNext(BusinessServerPlace::path("getmsg.php"), localservice::Reply::text("1|帮助"));

    platform::HttpClient http;
    BalanceQuery balance(http, own);
    std::optional<BalanceQuery::Outcome> outcome;
    balance.send([&](const platform::HttpResponse& r) { outcome = balance.answered(r); },
                 [&](const platform::HttpResponse&) { FAIL() << "no balance answer"; });
    own.advanceMs(250);
    InfoPageRequest pages(http, own);
    QString page;
    pages.send(
        4, [&](int, const platform::HttpResponse& r) { page = InfoPageRequest::pageText(r.text()); },
        [&](const platform::HttpResponse&) { FAIL() << "no page answer"; });
    ASSERT_TRUE(waitFor([&] { return http.pendingCount() == 0; }));

    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->text, QStringLiteral("畅聊套餐 \n\n 有效期:2016-12-31"));
    EXPECT_EQ(page, QStringLiteral("帮助"));
    const auto balanceAsked = place.service.lastRequestTo(BusinessServerPlace::path("balance.php"));
    ASSERT_TRUE(balanceAsked);
    EXPECT_EQ(balanceAsked->fieldOr("mobile"), "13900001111");
    EXPECT_EQ(balanceAsked->fieldOr("account"), "8123");
    const auto pageAsked = place.service.lastRequestTo(BusinessServerPlace::path("getmsg.php"));
    ASSERT_TRUE(pageAsked);
    EXPECT_EQ(pageAsked->fieldOr("mobile"), "13900001111");
    EXPECT_EQ(pageAsked->fieldOr("type"), "4");
    // The timing line of the balance answer, timed on the context's clock.
    const QStringList lines = own.diagnosticLines();
    ASSERT_EQ(lines.size(), 1) << lines.join("/").toStdString();
    EXPECT_TRUE(lines.first().contains("|balance|")) << lines.first().toStdString();
    EXPECT_TRUE(lines.first().endsWith("|250 \n")) << lines.first().toStdString();
}

TEST(BalanceTextTable, FollowsThePlanSettings) {
    struct Case {
        const char* what;
        const char* amount;
        const char* kind;  // "baoyueOrLiuliang"; nullptr: absent (as the others)
        const char* showMin;
        const char* rate;
        const char* content;
        const char* shown;
    } cases[] = {
        {"minutes from the rate", "10", "0", "1", "0.15", nullptr, "可用分钟:66.67分钟 \n\n 有效期:2016-12-31"},
        {"balance when showMin 0", "10", "0", "0", "0.15", nullptr, "可用余额:10元\n\n 有效期:2016-12-31"},
        {"minutes as given", "30分钟", "0", nullptr, "0.15", nullptr, "可用分钟:30分钟\n\n 有效期:2016-12-31"},
        {"monthly plan text", "10", "1", nullptr, nullptr, "畅聊套餐", "畅聊套餐 \n\n 有效期:2016-12-31"},
        {"monthly plan without text", "10", "1", nullptr, nullptr, nullptr, "包月 \n\n 有效期:2016-12-31"},
        {"no plan kind", "10", nullptr, "1", "0.15", nullptr, "可用余额:10元\n\n 有效期:2016-12-31"},
        {"empty plan kind", "10", "", "1", "0.15", nullptr, "可用余额:10元\n\n 有效期:2016-12-31"},
        {"other plan kind", "10", "2", "1", "0.15", nullptr, ""},
        // Without a usable rate the amount is a balance, never "inf" or "nan".
        {"no rate", "10", "0", "1", nullptr, nullptr, "可用余额:10元\n\n 有效期:2016-12-31"},
        {"zero rate", "0", "0", "1", "0", nullptr, "可用余额:0元\n\n 有效期:2016-12-31"},
        {"rate not a number", "10", "0", "1", "abc", nullptr, "可用余额:10元\n\n 有效期:2016-12-31"},
    };
    MorePlace place;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::pair<const char*, const char*> settings[] = {
            {"baoyueOrLiuliang", c.kind}, {"showMin", c.showMin}, {"rate", c.rate}, {"CONTENT", c.content}};
        for (const auto& [key, value] : settings) value ? defaults().setString(key, value) : defaults().remove(key);
        EXPECT_EQ(BalanceText::text(c.amount, "2016-12-31", defaults()), QString(c.shown));
    }
}

TEST(MoreMenuTable, EachRowRunsItsCommand) {
    MorePlace place;
    defaults().setString("qrCodeStr", "abcd");
    // What each action was asked, by the row tapped.
    QString ran;
    const MoreMenu::Actions actions{
        .infoPage = [&](int type) { ran = QStringLiteral("page %1").arg(type); },
        .balance = [&] { ran = "balance"; },
        .logout = [&] { ran = "logout"; },
        .upgrade = [&] { ran = "upgrade"; },
        .website = [&] { ran = "website"; },
        .qrCard = [&] { ran = "qr card"; },
        .push = [&](MoreScreens::Screen screen) { ran = QStringLiteral("screen %1").arg(int(screen)); },
    };
    const MoreMenu::Sections sections = MoreMenu::rows(defaults(), actions);
    const QMap<QString, QString> expected = {
        {"资费说明", "page 2"},
        {"帮助中心", "page 4"},
        {"关于我们", "page 5"},
        {"最新优惠", "page 7"},
        {"推荐好友", "page 8"},
        {"修改密码", QStringLiteral("screen %1").arg(int(MoreScreens::PasswordChange))},
        {"本地区号设置", QStringLiteral("screen %1").arg(int(MoreScreens::AreaCode))},
        {"拨打设置", QStringLiteral("screen %1").arg(int(MoreScreens::DialSettings))},
        {"通话记录", QStringLiteral("screen %1").arg(int(MoreScreens::CallHistory))},
        {"查询余额", "balance"},
        {"注销账号", "logout"},
        {"在线升级", "upgrade"},
        {"访问官网", "website"},
        {"软件名片", "qr card"},
    };
    QMap<QString, QString> tapped;
    for (const auto& section : sections)
        for (const MoreMenu::Row& row : section) {
            ran.clear();
            ASSERT_TRUE(row.run) << row.title.toStdString();
            row.run();
            tapped.insert(row.title, ran);
        }
    EXPECT_EQ(tapped, expected);
    EXPECT_EQ(MoreMenu::titles(sections),
              (QList<QStringList>{{"最新优惠", "推荐好友"},
                                  {"查询余额", "修改密码", "注销账号"},
                                  {"资费说明", "在线升级", "访问官网", "软件名片", "关于我们", "帮助中心",
                                   "本地区号设置", "拨打设置", "通话记录"}}));
}

TEST(InfoPageRequestTable, PageTextOfTheReply) {
    // reply -> the page's text
    const QList<std::pair<QString, QString>> pages = {
        {"1|每分钟0.1元\\n\n欢迎使用", "每分钟0.1元\n欢迎使用"},
        {"1|帮助", "帮助"},
        {"1", ""},
        {"0|无", ""},
        {"0", ""},
        {"1|推荐好友得话费", "推荐好友得话费"},
        {"", ""},
    };
    for (const auto& [reply, text] : pages) EXPECT_EQ(InfoPageRequest::pageText(reply), text) << reply.toStdString();
    for (int type : {2, 4, 5, 7, 8}) EXPECT_TRUE(InfoPageRequest::isPageType(type)) << type;
    for (int type : {0, 1, 3, 6, 9}) EXPECT_FALSE(InfoPageRequest::isPageType(type)) << type;
    EXPECT_TRUE(InfoPageRequest::offersInvitation(8));
    EXPECT_FALSE(InfoPageRequest::offersInvitation(7));
}

}  // namespace
