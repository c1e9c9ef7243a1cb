#include "localservice/http/Md5.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/MessageComposeViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SmsHandOff.h"
#include "platform/ui/Toast.h"
#include "services/state/GlobalVar.h"
#include "shell/account/FindPwdViewController.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QUrl>
#include <deque>

#include "AccountPlace.h"

namespace {

using platform::ui::AlertView;
using platform::ui::MessageComposeViewController;

platform::UserDefaults& defaults() {
    return platform::UserDefaults::standard();
}

QStringList alerts() {
    QStringList shown;
    for (auto* alert : AlertView::visibleAlerts()) shown.append(alert->title() + "/" + alert->message());
    return shown;
}

void closeAlerts() {
    for (auto* alert : AlertView::visibleAlerts()) alert->clickButtonAtIndex(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Digits handed out in order, as the random source would.
FindPwdViewController::DigitSource digitsOf(std::deque<int> digits) {
    auto queue = std::make_shared<std::deque<int>>(std::move(digits));
    return [queue] {
        const int d = queue->front();
        queue->pop_front();
        return d;
    };
}

MessageComposeViewController* composerOf(FindPwdViewController& screen) {
    return qobject_cast<MessageComposeViewController*>(screen.presentedViewController());
}

// "获取验证码", then "确定" in the alert it asks.
void fetchCode(FindPwdViewController& screen) {
    screen.view();
    screen.codeButton()->click();
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1);
    AlertView::visibleAlerts().front()->clickButtonAtIndex(1);
}

// The recovery screen on a navigation stack over a root, as a screen pushes it.
struct Stack {
    Stack() : nav(new platform::ui::ViewControllerBase) {
        screen = new FindPwdViewController;
        nav.pushViewController(screen, false);
    }
    platform::ui::NavigationController nav;
    FindPwdViewController* screen;
};

struct Fixture {
    AccountPlace place;
    platform::ui::ScopedSmsRecorder sms;
    Fixture() { place.pointRecoveryHere(); }
    ~Fixture() { closeAlerts(); }
};

}  // namespace

TEST(PasswordRecoveryTest, AskingForTheCodeNamesTheServiceAndOnlyConfirmOpensTheComposer) {
    Fixture f;
    FindPwdViewController screen;
    screen.setDigitSource(digitsOf({0, 4, 2, 7}));
    screen.view();
    EXPECT_EQ(screen.title(), QStringLiteral("短信取回密码"));
    EXPECT_EQ(screen.navigationItem().right.title, QStringLiteral("确 定"));
    EXPECT_EQ(screen.codeField()->property("tag").toInt(), FindPwdViewController::kCodeFieldTag);
    screen.codeButton()->click();
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1);
    AlertView* ask = AlertView::visibleAlerts().front();
    EXPECT_EQ(ask->title(), QStringLiteral("提醒"));
    EXPECT_EQ(ask->message(),
              QStringLiteral(
                  "需要发送一条普通短信验证手机号码，短信费由运营商收取，Brevin电话不收取任何费用，现在获取验证码?"));
    EXPECT_EQ(ask->buttonTitles(), (QStringList{"取消", "确定"}));
    ask->clickButtonAtIndex(0);
    EXPECT_EQ(composerOf(screen), nullptr);
    EXPECT_FALSE(defaults().contains("YZM"));

    fetchCode(screen);
    auto* composer = composerOf(screen);
    ASSERT_NE(composer, nullptr);
    EXPECT_EQ(composer->body(), QStringLiteral("0427"));  // a leading 0 is kept
    EXPECT_EQ(composer->recipients(), QStringList{""});
    EXPECT_EQ(defaults().string("YZM"), QStringLiteral("0427"));
}

TEST(PasswordRecoveryTest, EveryCodeIsFourDigitsAndSomeStartWithZero) {
    FindPwdViewController screen;  // the system's random source
    bool leadingZero = false;
    for (int i = 0; i < 300; ++i) {
        const QString code =
            FindPwdViewController::drawCode([] { return static_cast<int>(QRandomGenerator::system()->bounded(10)); });
        ASSERT_EQ(code.size(), 4);
        for (QChar c : code) ASSERT_TRUE(c >= '0' && c <= '9') << code.toStdString();
        leadingZero = leadingZero || code.startsWith('0');
    }
    EXPECT_TRUE(leadingZero);  // missing in 300 draws once in a billion
}

TEST(PasswordRecoveryTest, WithoutSmsTheAlertShowsAndNoCodeIsStored) {
    Fixture f;
    f.sms.sender().setCapable(false);
    FindPwdViewController screen;
    fetchCode(screen);
    EXPECT_EQ(composerOf(screen), nullptr);
    EXPECT_EQ(alerts(), QStringList{"提示信息/设备没有短信功能"});
    EXPECT_FALSE(defaults().contains("YZM"));
}

TEST(PasswordRecoveryTest, ComposerResultsShowTheirAlerts) {
    struct Case {
        bool send;
        bool accepts;
        const char* alert;  // nullptr: none
    };
    const Case cases[] = {
        {false, true, nullptr}, {true, true, "提示信息/发送成功"}, {true, false, "提示信息/发送失败"}};
    for (const Case& c : cases) {
        Fixture f;
        f.sms.sender().setAccepts(c.accepts);
        FindPwdViewController screen;
        screen.setDigitSource(digitsOf({5, 5, 1, 9}));
        fetchCode(screen);
        auto* composer = composerOf(screen);
        ASSERT_NE(composer, nullptr);
        if (c.send)
            composer->send();
        else
            composer->cancel();
        EXPECT_EQ(composerOf(screen), nullptr);
        EXPECT_EQ(alerts(), c.alert ? QStringList{QString::fromUtf8(c.alert)} : QStringList{});
        // The code stays stored whatever the composer's end.
        EXPECT_EQ(defaults().string("YZM"), QStringLiteral("5519"));
    }
}

TEST(PasswordRecoveryTest, OnlyTheLastCodeTypedExactlyLetsTheRequestGo) {
    Fixture f;
    FindPwdViewController screen;
    screen.setDigitSource(digitsOf({1, 2, 3, 4, 0, 0, 5, 6}));
    screen.view();
    screen.usernameField()->setText("13800138000");
    struct Step {
        bool fetchFirst;
        const char* typed;
        bool accepted;
    };
    const Step steps[] = {
        {false, "", false},                              // no code stored yet: nothing matches
        {true, "1234", true},    {true, "1234", false},  // replaced by the second opening
        {false, "0056 ", false}, {false, " 0056", false}, {false, "56", false}, {false, "0056", true},
    };
    size_t sent = 0;
    for (const Step& step : steps) {
        if (step.fetchFirst) {
            fetchCode(screen);
            ASSERT_NE(composerOf(screen), nullptr);
            composerOf(screen)->cancel();
        }
        screen.codeField()->setText(step.typed);
        screen.navigationItem().right.action();
        if (step.accepted) {
            ++sent;
            EXPECT_TRUE(alerts().isEmpty()) << step.typed;
            ASSERT_TRUE(waitFor([&] { return screen.net_work() == nullptr; })) << step.typed;
        } else {
            EXPECT_EQ(alerts(), QStringList{"提醒/验证码不正确，请重新输入！"}) << step.typed;
            EXPECT_EQ(AlertView::visibleAlerts().front()->buttonTitles(), QStringList{"确  定"});
            closeAlerts();
        }
        EXPECT_EQ(f.place.business.requestsTo(f.place.recoveryPath()).size(), sent) << step.typed;
    }
}

TEST(PasswordRecoveryTest, TapsWhileTheRequestRunsSendNoFurtherRequest) {
    for (int taps : {2, 3}) {
        Fixture f;
        HeldHttpServer held;
        defaults().setString("FINALLURL", held.baseUrl() + "/public/proxy.php");
        defaults().setString("YZM", "1357");
        FindPwdViewController screen;
        screen.view();
        screen.usernameField()->setText("13800138000");
        screen.codeField()->setText("1357");
        screen.navigationItem().right.action();
        ASSERT_TRUE(waitFor([&] { return held.heldCount() == 1; })) << taps;
        for (int i = 1; i < taps; ++i) screen.navigationItem().right.action();
        // Long enough for a further request to arrive on loopback.
        waitFor([&] { return held.heldCount() > 1; }, 300);
        EXPECT_EQ(held.heldCount(), 1) << taps;
        EXPECT_TRUE(alerts().isEmpty());
        held.answerAll("1");
        ASSERT_TRUE(waitFor([&] { return screen.net_work() == nullptr; })) << taps;
        EXPECT_EQ(platform::ui::Toast::shownTexts(), QStringList{"提交成功，请等待系统发送短信!"}) << taps;
        EXPECT_EQ(held.heldCount(), 1) << taps;
    }
}

TEST(PasswordRecoveryTest, EmptyNumberIsRefusedFirst) {
    Fixture f;
    FindPwdViewController screen;
    screen.view();
    screen.codeField()->setText("1234");
    screen.navigationItem().right.action();
    EXPECT_EQ(platform::ui::Toast::shownTexts(), QStringList{"请输入手机号!"});
    EXPECT_TRUE(alerts().isEmpty());
    EXPECT_TRUE(f.place.business.requests().empty());
}

TEST(PasswordRecoveryTest, BodyValuesArePercentEncodedAndTheNumberTravelsAsTyped) {
    struct Case {
        const char* typed;
        const char* mobileInBody;
        const char* toast;
    };
    const Case cases[] = {
        {"13800138000", "13800138000", "提交成功，请等待系统发送短信!"},
        // An "&" adds no field; the server reads back exactly what was typed.
        {"138&mobile=13800138000", "138%26mobile%3D13800138000", "提交失败!"},
        {"138-0013 8000", "138-0013%208000", "提交失败!"},
    };
    for (const Case& c : cases) {
        Fixture f;
        defaults().setString("YZM", "2468");
        defaults().setString("multiAgent", "9");
        FindPwdViewController screen;
        screen.view();
        screen.usernameField()->setText(QString::fromUtf8(c.typed));
        screen.codeField()->setText("2468");
        screen.navigationItem().right.action();
        ASSERT_NE(screen.HUD(), nullptr);
        EXPECT_EQ(screen.HUD()->labelText(), QStringLiteral("正在发送请求,请稍候..."));
        EXPECT_EQ(defaults().string("TempPhoto"), QString::fromUtf8(c.typed));
        ASSERT_TRUE(waitFor([&] { return screen.net_work() == nullptr; })) << c.typed;
        EXPECT_TRUE(!screen.HUD() || !screen.HUD()->isShowing());

        const auto request = f.place.business.lastRequestTo(f.place.recoveryPath());
        ASSERT_TRUE(request) << c.typed;
        const std::string softId = f.place.deployment.softValue("soft-id");
        const std::string key = f.place.deployment.signKey3();
        const std::string apiurl = f.place.deployment.softValue("soft-public-interface-url");
        const std::string expected =
            std::string("mobile=") + c.mobileInBody + "&softid=" + softId + "&" + key +
            "&md5=" + localservice::md5Hex(c.typed + softId + key) +
            "&multiAgent=9&apiurl=" + QUrl::toPercentEncoding(QString::fromStdString(apiurl)).toStdString() +
            "&apn=" + QUrl::toPercentEncoding(services::GlobalVar::getNetWorkStates()).toStdString();
        EXPECT_EQ(request->body, expected);
        EXPECT_EQ(platform::ui::Toast::shownTexts(), QStringList{QString::fromUtf8(c.toast)}) << c.typed;
    }
}

TEST(PasswordRecoveryTest, RepliesFailuresAndEmptyAnswersAllEndTheWait) {
    struct Case {
        const char* reply;  // nullptr: the server is gone
        const char* toast;
        bool popped;
    };
    const Case cases[] = {
        {"1", "提交成功，请等待系统发送短信!", true},
        {"1|已受理", "提交成功，请等待系统发送短信!", true},
        {"0", "提交失败!", false},
        {"0|号码未注册", "提交失败!", false},
        {"", "提交失败!", false},
        {nullptr, "提交失败!", false},
    };
    for (const Case& c : cases) {
        Fixture f;
        defaults().setString("YZM", "1357");
        f.place.business.scriptNext(f.place.recoveryPath(),
                                    c.reply ? localservice::Reply::text(c.reply) : localservice::Reply::dropped());
        Stack stack;
        FindPwdViewController& screen = *stack.screen;
        screen.usernameField()->setText("13800138000");
        screen.codeField()->setText("1357");
        screen.navigationItem().right.action();
        ASSERT_TRUE(waitFor([&] { return screen.net_work() == nullptr; })) << (c.reply ? c.reply : "gone");
        EXPECT_TRUE(!screen.HUD() || !screen.HUD()->isShowing()) << (c.reply ? c.reply : "gone");
        EXPECT_EQ(platform::ui::Toast::shownTexts(), QStringList{QString::fromUtf8(c.toast)});
        // Back to the previous screen one second after a success.
        EXPECT_EQ(stack.nav.viewControllers().size(), 2);
        f.place.clock->advance(999);
        EXPECT_EQ(stack.nav.viewControllers().size(), 2);
        f.place.clock->advance(1);
        EXPECT_EQ(stack.nav.viewControllers().size(), c.popped ? 1 : 2) << (c.reply ? c.reply : "gone");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(PasswordRecoveryTest, TheBodyWithItsSigningConstantIsNeverLogged) {
    Fixture f;
    defaults().setString("YZM", "1357");
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { logged.append(text); });
    FindPwdViewController screen;
    screen.view();
    screen.usernameField()->setText("13800138000");
    screen.codeField()->setText("1357");
    screen.navigationItem().right.action();
    const bool done = waitFor([&] { return screen.net_work() == nullptr; });
    qInstallMessageHandler(previous);
    ASSERT_TRUE(done);
    const QString key = QString::fromStdString(f.place.deployment.signKey3());
    for (const QString& line : logged) EXPECT_FALSE(line.contains(key)) << line.toStdString();
}
