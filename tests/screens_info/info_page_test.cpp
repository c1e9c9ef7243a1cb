#include "localservice/http/Md5.h"
#include "platform/ui/MessageComposeViewController.h"
#include "screens/info/WebView_ViewController.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include "InfoPlace.h"

namespace {

using platform::ui::MessageComposeViewController;

platform::UserDefaults& defaults() {
    return platform::UserDefaults::standard();
}

void bindAccount() {
    defaults().setString("LOGIN_USER_KEY", "13800138000");
    defaults().setString("LOGIN_USER_NUMBER", "8001");
}

WebView_ViewController* invitationPage(InfoPlace& place) {
    auto* page =
        new WebView_ViewController(QStringLiteral("好友推荐"), QStringLiteral("邀请好友,双方各得话费。"), true);
    place.push(page);
    return page;
}

MessageComposeViewController* composerOf(WebView_ViewController* page) {
    return qobject_cast<MessageComposeViewController*>(page->presentedViewController());
}

// Opens the panel, types the number and taps the panel's send button.
void inviteFriend(WebView_ViewController* page, const QString& number) {
    page->navigationItem().right.action();
    page->TuiJian_Text()->setText(number);
    page->TuiJian_View()->findChild<QPushButton*>("sendButton")->click();
}

}  // namespace

TEST(InfoPageTest, ShowsTheTextReadOnlyAndOffersTheInvitationOnlyWhenAsked) {
    InfoPlace place;
    auto* plain = new WebView_ViewController;
    plain->setTitle(QStringLiteral("资费说明"));
    plain->setContent(QStringLiteral("国内通话 0.1 元/分钟"));
    place.push(plain);
    EXPECT_EQ(plain->Siliwen_Text()->toPlainText(), QStringLiteral("国内通话 0.1 元/分钟"));
    EXPECT_TRUE(plain->Siliwen_Text()->isReadOnly());
    EXPECT_TRUE(plain->navigationItem().right.isEmpty());
    EXPECT_FALSE(place.nav->rightButton()->isVisible());
    EXPECT_EQ(place.nav->titleLabel()->text(), QStringLiteral("资费说明"));

    InfoPlace second;
    auto* page = invitationPage(second);
    EXPECT_EQ(page->navigationItem().right.title, QStringLiteral("现在推荐"));
    EXPECT_TRUE(second.nav->rightButton()->isVisible());
}

TEST(InfoPageTest, PanelNeedsABoundAccountAndANumber) {
    InfoPlace place;
    auto* page = invitationPage(place);
    page->navigationItem().right.action();
    EXPECT_EQ(InfoPlace::alertMessages(), QStringList{"提醒/请先绑定账户在操作."});
    EXPECT_EQ(page->dimView(), nullptr);
    EXPECT_FALSE(page->TuiJian_View()->isVisible());
    InfoPlace::closeAlerts();

    bindAccount();
    page->navigationItem().right.action();
    ASSERT_NE(page->dimView(), nullptr);
    EXPECT_EQ(page->dimView()->property("tag").toInt(), WebView_ViewController::kDimViewTag);
    EXPECT_EQ(page->dimView()->geometry(), QRect(0, 0, 320, 480));
    EXPECT_TRUE(page->TuiJian_View()->isVisible());
    EXPECT_EQ(page->TuiJian_View()->pos(), QPoint(160 - page->TuiJian_View()->width() / 2, 100));
    EXPECT_TRUE(page->TuiJian_Text()->hasFocus());

    // An empty number keeps the panel open.
    page->TuiJian_View()->findChild<QPushButton*>("sendButton")->click();
    EXPECT_EQ(InfoPlace::alertMessages(), QStringList{"提醒/请输入好友的手机号码"});
    EXPECT_TRUE(page->TuiJian_View()->isVisible());
    EXPECT_EQ(composerOf(page), nullptr);
    InfoPlace::closeAlerts();

    page->TuiJian_View()->findChild<QPushButton*>("cancelButton")->click();
    InfoPlace::settle();
    EXPECT_EQ(page->dimView(), nullptr);
    EXPECT_FALSE(page->TuiJian_View()->isVisible());
    EXPECT_TRUE(place.business.requests().empty());
}

TEST(InfoPageTest, ComposerCarriesTheStoredOrTheBuiltInInvitation) {
    struct Case {
        const char* stored;  // nullptr: no "tuijianContent"
        QString body;
    };
    const Case cases[] = {
        {"下载就送30分钟 http://x.cn/d", QStringLiteral("下载就送30分钟 http://x.cn/d")},
        {nullptr, QStringLiteral("我正在用Brevin电话,免费送6-60分钟试http://127.0.0.1:8008/download/index.html")},
    };
    for (const Case& c : cases) {
        InfoPlace place;
        bindAccount();
        if (c.stored) defaults().setString("tuijianContent", QString::fromUtf8(c.stored));
        auto* page = invitationPage(place);
        inviteFriend(page, "13900001111");
        auto* composer = composerOf(page);
        ASSERT_NE(composer, nullptr);
        EXPECT_EQ(composer->body(), c.body);
        EXPECT_EQ(composer->recipients(), QStringList{"13900001111"});
        EXPECT_EQ(composer->title(), QStringLiteral("推荐好友"));
        EXPECT_EQ(page->dimView(), nullptr);
        EXPECT_FALSE(page->TuiJian_View()->isVisible());
    }
}

TEST(InfoPageTest, ReportGoesOutWhenTheComposerOpensWhateverTheUserThenDoes) {
    enum class Then { Cancel, SendAccepted, SendRefused };
    struct Case {
        Then then;
        const char* alert;
    };
    const Case cases[] = {
        {Then::Cancel, "提示信息/发送取消"},
        {Then::SendAccepted, "提示信息/发送成功"},
        {Then::SendRefused, "提示信息/发送失败"},
    };
    for (const Case& c : cases) {
        InfoPlace place;
        bindAccount();
        defaults().setString("multiAgent", "5");
        place.sms.sender().setAccepts(c.then != Then::SendRefused);
        auto* page = invitationPage(place);
        // The number travels as typed, never checked or cleaned.
        const QString typed = QStringLiteral("139 0000-11&x=1");
        inviteFriend(page, typed);
        auto* composer = composerOf(page);
        ASSERT_NE(composer, nullptr);
        if (c.then == Then::Cancel)
            composer->cancel();
        else
            composer->send();
        InfoPlace::settle();
        EXPECT_EQ(composerOf(page), nullptr);
        EXPECT_EQ(InfoPlace::alertMessages(), QStringList{QString::fromUtf8(c.alert)});
        const QList<platform::ui::SmsMessage> expected =
            c.then == Then::Cancel
                ? QList<platform::ui::SmsMessage>{}
                : QList<platform::ui::SmsMessage>{{{typed}, WebView_ViewController::invitationText()}};
        EXPECT_EQ(place.sms.sender().messages(), expected);

        ASSERT_TRUE(waitFor([&] { return !place.business.requests().empty(); }));
        const auto reports = place.business.requestsTo(InfoPlace::path("recom.php"));
        ASSERT_EQ(reports.size(), 1u);
        const auto& report = reports.front();
        EXPECT_EQ(report.fieldNames(),
                  (std::vector<std::string>{"softid", "mobile", "friend", "md5", "multiAgent", "apn", "version"}));
        const std::string softId = place.deployment.softValue("soft-id");
        EXPECT_EQ(report.fieldOr("friend"), typed.toStdString());
        EXPECT_EQ(report.fieldOr("mobile"), "13800138000");
        EXPECT_EQ(report.fieldOr("softid"), softId);
        EXPECT_EQ(report.fieldOr("multiAgent"), "5");
        EXPECT_EQ(report.fieldOr("version"), place.deployment.softValue("soft-version"));
        EXPECT_EQ(report.fieldOr("md5"), localservice::md5Hex("13800138000" + softId + place.deployment.signKey3()));
        EXPECT_EQ(report.header("Connection"), std::optional<std::string>("close"));
    }
}

TEST(InfoPageTest, WithoutSmsNothingOpensAndNothingIsReported) {
    InfoPlace place;
    bindAccount();
    place.sms.sender().setCapable(false);
    auto* page = invitationPage(place);
    inviteFriend(page, "13900001111");
    EXPECT_EQ(composerOf(page), nullptr);
    EXPECT_EQ(InfoPlace::alertMessages(), QStringList{"提示信息/设备没有短信功能"});
    InfoPlace::closeAlerts();

    // A later invitation with SMS is the only one the server hears of.
    place.sms.sender().setCapable(true);
    inviteFriend(page, "13900002222");
    ASSERT_NE(composerOf(page), nullptr);
    ASSERT_TRUE(waitFor([&] { return !place.business.requests().empty(); }));
    InfoPlace::settle();
    const auto reports = place.business.requestsTo(InfoPlace::path("recom.php"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.front().fieldOr("friend"), "13900002222");
}
