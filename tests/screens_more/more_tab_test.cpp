#include "MorePlace.h"

#include "screens/info/WebView_ViewController.h"
#include "screens/more/GroupedMenuView.h"
#include "shell/tabs/ViewController.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

const QString kPending = QStringLiteral("pending");

TEST(MoreTab, MenuHasTheCardRowOnlyWithAQrTextOfFourCharacters) {
    struct Case {
        const char* qr;  // nullptr: none stored
        int thirdRows;
    } cases[] = {{nullptr, 8}, {"abc", 8}, {"abcd", 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qr ? c.qr : "none");
        MorePlace place;
        if (c.qr) platform::UserDefaults::standard().setString("qrCodeStr", c.qr);
        auto* more = place.open();
        ASSERT_EQ(more->rows().size(), 3);
        EXPECT_EQ(more->rows()[0], QStringList({"最新优惠", "推荐好友"}));
        EXPECT_EQ(more->rows()[1], QStringList({"查询余额", "修改密码", "注销账号"}));
        const QStringList& third = more->rows()[2];
        EXPECT_EQ(third.size(), c.thirdRows);
        const int card = third.indexOf("软件名片");
        if (c.thirdRows == 9) {
            EXPECT_EQ(third.at(card - 1), "访问官网");
            EXPECT_EQ(third.at(card + 1), "关于我们");
        } else {
            EXPECT_EQ(card, -1);
        }
        EXPECT_EQ(more->dataTableView()->cell(2, c.thirdRows - 1)->text(), "通话记录");
        EXPECT_EQ(more->dataTableView()->cell(0, 0)->height(), 40);
        EXPECT_EQ(more->title(), "更多");
    }
}

TEST(MoreTab, CustomerServiceButtonOnlyWithANumber) {
    for (bool withNumber : {false, true}) {
        SCOPED_TRACE(withNumber);
        MorePlace place;
        if (withNumber) platform::UserDefaults::standard().setString("kefuCall", "4008001234");
        auto* more = place.open();
        EXPECT_EQ(more->navigationItem().right.title, withNumber ? "呼叫客服" : "");
        if (!withNumber) continue;
        more->CallKeFu();
        ASSERT_EQ(place.handOffs.sink().urls().size(), 1);
        EXPECT_EQ(place.handOffs.sink().urls()[0].toString(), "tel:4008001234");
    }
}

TEST(MoreTab, BalanceQueryShowsTheTextOrTheFailure) {
    struct Case {
        const char* reply;
        const char* shown;  // the overlay's text; nullptr: no overlay
        const char* toast;  // nullptr: none
    } cases[] = {
        // One reply of each outcome; the reply table is BalanceQuery's.
        {"1|10|2016-12-31", "可用分钟:66.67分钟 \n\n 有效期:2016-12-31", nullptr},
        {"1|10", nullptr, nullptr},
        {"0|10|2016-12-31", nullptr, "查询失败!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        MorePlace place;
        auto& defaults = platform::UserDefaults::standard();
        defaults.setString("baoyueOrLiuliang", "0");
        defaults.setString("showMin", "1");
        defaults.setString("rate", "0.15");
        auto* more = place.open();
        place.service.scriptNext("/api/user2.0/balance.php", localservice::Reply::text(c.reply));
        ASSERT_TRUE(place.tap("查询余额"));
        ASSERT_TRUE(more->HUD()) << platform::ui::Toast::shownTexts().join(",").toStdString() << " alerts "
                                 << platform::ui::AlertView::visibleAlerts().size();
        EXPECT_EQ(more->HUD()->labelText(), "正在查询,请稍候...");
        ASSERT_TRUE(place.settle());
        const auto request = place.service.lastRequestTo("/api/user2.0/balance.php");
        ASSERT_TRUE(request);
        EXPECT_EQ(request->fieldNames(),
                  std::vector<std::string>({"mobile", "account", "softid", "md5", "multiAgent", "apn", "version"}));
        if (c.shown) {
            ASSERT_TRUE(more->HUD());
            EXPECT_EQ(more->HUD()->detailsLabelText(), c.shown);
            EXPECT_EQ(more->HUD()->mode(), platform::ui::ProgressOverlay::Mode::Text);
            // Stays until tapped.
            QTest::mouseClick(more->HUD(), Qt::LeftButton);
            waitFor([&] { return !more->HUD(); });
            EXPECT_FALSE(more->HUD());
        } else {
            EXPECT_FALSE(more->HUD());
        }
        EXPECT_EQ(platform::ui::Toast::shownTexts(), c.toast ? QStringList{c.toast} : QStringList{});
    }
}

TEST(MoreTab, BalanceAndUpdateNeedABoundAccount) {
    for (const char* row : {"查询余额", "在线升级"}) {
        SCOPED_TRACE(row);
        MorePlace place;
        platform::UserDefaults::standard().remove("LOGIN_USER_NUMBER");
        place.open();
        ASSERT_TRUE(place.tap(row));
        auto* alert = place.lastAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "提醒");
        EXPECT_EQ(alert->message(), "请先绑定账户在操作.");
        EXPECT_EQ(alert->buttonTitles(), QStringList{"确  定"});
        EXPECT_TRUE(place.service.requests().empty());
    }
}

TEST(MoreTab, UpdateCheckShowsCurrentOrOffersTheLink) {
    struct Case {
        const char* what;
        std::optional<std::string> reply;  // nullopt: the connection drops
        const char* checkMark;             // the overlay's label when current
        const char* offered;               // the link offered; nullptr: no alert
        const char* toast;
    } cases[] = {
        {"current", "<root><code>1</code></root>", "已经是最新版本", nullptr, nullptr},
        {"offer", "<root><code>0</code><url>http://x/app</url></root>", nullptr, "http://x/app", nullptr},
        {"offer without a link", "<root><code>0</code></root>", nullptr, nullptr, nullptr},
        {"failure", std::nullopt, nullptr, nullptr, "网络不通或者连接超时"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MorePlace place;
        auto* more = place.open();
        place.service.scriptAlways("/update/check.php",
                                   c.reply ? localservice::Reply::xml(*c.reply) : localservice::Reply::dropped());
        ASSERT_TRUE(place.tap("在线升级"));
        ASSERT_TRUE(place.settle());
        EXPECT_EQ(platform::ui::Toast::shownTexts(), c.toast ? QStringList{c.toast} : QStringList{});
        auto* alert = place.lastAlert();
        if (c.checkMark) {
            auto overlays = more->view()->findChildren<platform::ui::ProgressOverlay*>();
            ASSERT_EQ(overlays.size(), 1);
            EXPECT_EQ(overlays[0]->labelText(), c.checkMark);
            EXPECT_EQ(overlays[0]->mode(), platform::ui::ProgressOverlay::Mode::CustomView);
            place.clock->advance(1999);
            EXPECT_TRUE(overlays[0]->isShowing());
            place.clock->advance(1);
            EXPECT_FALSE(overlays[0]->isShowing());
        }
        if (!c.offered) {
            EXPECT_FALSE(alert);
            continue;
        }
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "更新");
        EXPECT_EQ(alert->message(), "发现新版本，需要更新吗？");
        EXPECT_EQ(alert->buttonTitles(), QStringList({"确定", "取消"}));
        alert->clickButtonAtIndex(0);
        ASSERT_EQ(place.handOffs.sink().urls().size(), 1);
        EXPECT_EQ(place.handOffs.sink().urls()[0].toString(), c.offered);
    }
}

TEST(MoreTab, UpdateOfferOfALinkOtherThanTheWebOpensNothingAndSaysSo) {
    for (const char* link : {"file:///etc/passwd", "tel:10086", "sms://10086"}) {
        SCOPED_TRACE(link);
        MorePlace place;
        place.open();
        place.service.scriptNext("/update/check.php",
                                 localservice::Reply::xml(QStringLiteral("<root><code>0</code><url>%1</url></root>")
                                                              .arg(QString::fromLatin1(link))
                                                              .toStdString()));
        ASSERT_TRUE(place.tap("在线升级"));
        ASSERT_TRUE(place.settle());
        ASSERT_TRUE(place.lastAlert());
        place.lastAlert()->clickButtonAtIndex(0);
        EXPECT_TRUE(place.handOffs.sink().urls().isEmpty());
        EXPECT_EQ(platform::ui::Toast::shownTexts(),
                  QStringList{QStringLiteral("没有可以打开 %1 的程序").arg(QString::fromLatin1(link))});
    }
}

// The stored address keeps the configuration's "$"; the one opened has its "&".
TEST(MoreTab, WebsiteRowOpensTheStoredAddressWithItsAmpersands) {
    MorePlace place;
    platform::UserDefaults::standard().setString("webAdd", "www.example.com/a?b=1$c=2");
    place.open();
    ASSERT_TRUE(place.tap("访问官网"));
    ASSERT_EQ(place.handOffs.sink().urls().size(), 1);
    EXPECT_EQ(place.handOffs.sink().urls()[0], QUrl("http://www.example.com/a?b=1&c=2"));
    EXPECT_EQ(platform::UserDefaults::standard().string("webAdd"), "www.example.com/a?b=1$c=2");
}

// An empty number from the configuration: no call is offered, and a call
// asked for all the same (the number emptied after the menu was built)
// says that no number is known.
TEST(MoreTab, EmptyCustomerServiceNumberOffersNoCallAndSaysSo) {
    MorePlace place;
    platform::UserDefaults::standard().setString("kefuCall", "");
    auto* more = place.open();
    EXPECT_EQ(more->navigationItem().right.title, "");
    more->CallKeFu();
    EXPECT_TRUE(place.handOffs.sink().urls().isEmpty());
    EXPECT_EQ(platform::ui::Toast::shownTexts(), QStringList{"没有客服电话号码"});
}

TEST(MoreTab, ALinkNoProgramOpensIsToldWithItsNumberOrAddress) {
    struct Case {
        const char* what;
        std::function<void(MorePlace&)> tap;
        const char* toast;
    } cases[] = {
        {"呼叫客服", [](MorePlace& place) { place.more->navigationItem().right.action(); },
         "没有可以拨打 4008001234 的程序"},
        {"访问官网", [](MorePlace& place) { ASSERT_TRUE(place.tap("访问官网")); },
         "没有可以打开 http://www.example.com 的程序"},
        {"在线升级",
         [](MorePlace& place) {
             place.service.scriptNext("/update/check.php",
                                      localservice::Reply::xml("<root><code>0</code><url>http://x/app</url></root>"));
             ASSERT_TRUE(place.tap("在线升级"));
             ASSERT_TRUE(place.settle());
             ASSERT_TRUE(place.lastAlert());
             place.lastAlert()->clickButtonAtIndex(0);
         },
         "没有可以打开 http://x/app 的程序"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MorePlace place;
        auto& defaults = platform::UserDefaults::standard();
        defaults.setString("kefuCall", "4008001234");
        defaults.setString("webAdd", "www.example.com");
        place.handOffs.sink().setAccepts(false);
        place.open();
        c.tap(place);
        EXPECT_EQ(place.handOffs.sink().urls().size(), 1);
        EXPECT_EQ(platform::ui::Toast::shownTexts(), QStringList{c.toast});
    }
}

TEST(MoreTab, SettingsRowsPushTheirScreens) {
    struct Case {
        const char* row;
        const char* title;
    } cases[] = {
        {"本地区号设置", "本地区号设置"}, {"拨打设置", "拨打设置"}, {"通话记录", "通话记录"}, {"修改密码", "修改密码"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        MorePlace place;
        place.open();
        ASSERT_TRUE(place.tap(c.row));
        ASSERT_EQ(place.nav->viewControllers().size(), 2);
        EXPECT_EQ(place.nav->topViewController()->title(), c.title);
    }
}

TEST(MoreTab, InformationPagesOpenWithTheCleanedTextAndTheInvitationOnlyForFriends) {
    struct Case {
        const char* row;
        const char* type;
        std::optional<std::string> reply;  // nullopt: the connection drops
        const char* content;               // nullptr: no page opens
        bool invitation;
        const char* toast;
    } cases[] = {
        {"资费说明", "2", "1|每分钟0.1元\\n\n欢迎使用", "每分钟0.1元\n欢迎使用", false, nullptr},
        {"帮助中心", "4", "1|帮助", "帮助", false, nullptr},
        {"关于我们", "5", "1", "", false, nullptr},
        {"最新优惠", "7", "0|无", "", false, nullptr},
        {"推荐好友", "8", "0", "", true, nullptr},
        {"推荐好友", "8", "1|推荐好友得话费", "推荐好友得话费", true, nullptr},
        {"最新优惠", "7", "", nullptr, false, nullptr},
        {"最新优惠", "7", std::nullopt, nullptr, false, "网络不通或者连接超时"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " " + c.reply.value_or("(dropped)"));
        MorePlace place;
        place.open();
        place.service.scriptAlways("/api/user2.0/getmsg.php",
                                   c.reply ? localservice::Reply::text(*c.reply) : localservice::Reply::dropped());
        ASSERT_TRUE(place.tap(c.row));
        ASSERT_TRUE(place.settle());
        const auto request = place.service.lastRequestTo("/api/user2.0/getmsg.php");
        ASSERT_TRUE(request);
        EXPECT_EQ(request->fieldNames(),
                  std::vector<std::string>({"mobile", "softid", "type", "md5", "multiAgent", "apn", "version"}));
        EXPECT_EQ(request->fieldOr("type"), c.type);
        EXPECT_EQ(platform::ui::Toast::shownTexts(), c.toast ? QStringList{c.toast} : QStringList{});
        EXPECT_FALSE(place.more->HUD());
        if (!c.content) {
            EXPECT_EQ(place.nav->viewControllers().size(), 1);
            continue;
        }
        ASSERT_EQ(place.nav->viewControllers().size(), 2);
        auto* page = qobject_cast<WebView_ViewController*>(place.nav->topViewController());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->Content(), c.content);
        EXPECT_EQ(page->ShowTuiJian_Btn(), c.invitation);
    }
}

TEST(MoreTab, OverlappingPageRequestsOpenEachItsOwnPage) {
    MorePlace place;
    place.open();
    place.service.scriptAlways("/api/user2.0/getmsg.php", localservice::Reply::text("1|页面"));
    ASSERT_TRUE(place.tap("推荐好友"));
    ASSERT_TRUE(place.tap("最新优惠"));
    ASSERT_TRUE(place.settle());
    ASSERT_EQ(place.nav->viewControllers().size(), 3);
    // The invitation page, and it alone, offers the invitation, whichever
    // answer came first.
    int invitations = 0;
    for (auto* screen : place.nav->viewControllers().mid(1)) {
        auto* page = qobject_cast<WebView_ViewController*>(screen);
        ASSERT_TRUE(page);
        invitations += page->ShowTuiJian_Btn() ? 1 : 0;
    }
    EXPECT_EQ(invitations, 1);
}

TEST(MoreTab, ComingBackToTheTabClearsTheOverlay) {
    MorePlace place;
    auto* more = place.open();
    more->ShowYuE("可用余额:10元");
    ASSERT_TRUE(more->HUD());
    place.tap("拨打设置");
    place.nav->popViewController(false);
    waitFor([] { return true; });
    EXPECT_FALSE(more->HUD());
}

}  // namespace
