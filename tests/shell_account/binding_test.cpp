#include "localservice/http/Md5.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Toast.h"
#include "platform/ui/UrlOpener.h"
#include "shell/account/BangDing_ViewControl.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "AccountPlace.h"

namespace {

platform::UserDefaults& defaults() {
    return platform::UserDefaults::standard();
}

struct RecordingDelegate : BandingDelegate {
    int calls = 0;
    void bandingSuccess() override { ++calls; }
};

void fill(BangDing_ViewControl& screen, const QString& phone, const QString& password, const QString& confirmation) {
    screen.view();
    screen.usernameField()->setText(phone);
    screen.passwordField()->setText(password);
    screen.repasswordField()->setText(confirmation);
}

void tapBind(BangDing_ViewControl& screen) {
    ASSERT_EQ(screen.navigationItem().right.title, QStringLiteral("绑定"));
    screen.navigationItem().right.action();
}

}  // namespace

TEST(BindingTest, InputIsCheckedInOrderAndNothingIsSentOnAnError) {
    struct Case {
        const char* phone;
        const char* password;
        const char* confirmation;
        const char* toast;  // nullptr: the request goes out
    };
    const Case cases[] = {
        {"", "123456", "123456", "用户名或密码不能为空!"},
        {"13800138000", "", "123456", "用户名或密码不能为空!"},
        // Emptiness is checked before the number's form.
        {"12345", "123456", "", "用户名或密码不能为空!"},
        {"14600138000", "123456", "123456", "请输入正确的手机号码"},
        {"16000138000", "123456", "123456", "请输入正确的手机号码"},
        {"19000138000", "123456", "123456", "请输入正确的手机号码"},
        {"1380013800", "123456", "123456", "请输入正确的手机号码"},
        {"138001380001", "123456", "123456", "请输入正确的手机号码"},
        // Full-width digits look like a number but are none the server knows.
        {"１３８００１３８０００", "123456", "123456", "请输入正确的手机号码"},
        {"138-0013-800a", "123456", "123456", "请输入正确的手机号码"},
        {"13800138000", "123456", "1234567", "密码和确认密码不一致!"},
        {"14700138000", "123456", "123456", nullptr},
        {"138-0013-8000", "123456", "123456", nullptr},
    };
    for (const Case& c : cases) {
        AccountPlace place;
        BangDing_ViewControl screen;
        fill(screen, QString::fromUtf8(c.phone), QString::fromUtf8(c.password), QString::fromUtf8(c.confirmation));
        tapBind(screen);
        if (c.toast) {
            EXPECT_EQ(platform::ui::Toast::shownTexts(), QStringList{QString::fromUtf8(c.toast)}) << c.phone;
            EXPECT_FALSE(screen.blnRequestBinding());
            EXPECT_TRUE(place.business.requests().empty()) << c.phone;
        } else {
            EXPECT_TRUE(screen.blnRequestBinding()) << c.phone;
            ASSERT_TRUE(waitFor([&] { return !screen.blnRequestBinding(); }));
            ASSERT_EQ(place.business.requestsTo(AccountPlace::loginPath()).size(), 1u) << c.phone;
        }
    }
}

TEST(BindingTest, TypedNumberIsGroupedAndSentAsDigitsWithItsSignature) {
    AccountPlace place;
    defaults().setString("multiAgent", "7");
    BangDing_ViewControl screen;
    screen.view();
    QTest::keyClicks(screen.usernameField(), "13800138000");
    EXPECT_EQ(screen.usernameField()->text(), QStringLiteral("138-0013-8000"));
    QTest::keyClicks(screen.usernameField(), "9");  // the field is full
    EXPECT_EQ(screen.usernameField()->text(), QStringLiteral("138-0013-8000"));
    // Deleting never inserts a dash.
    for (int i = 0; i < 6; ++i) QTest::keyClick(screen.usernameField(), Qt::Key_Backspace);
    EXPECT_EQ(screen.usernameField()->text(), QStringLiteral("138-001"));
    QTest::keyClicks(screen.usernameField(), "38000");
    EXPECT_EQ(screen.usernameField()->text(), QStringLiteral("138-0013-8000"));
    QTest::keyClicks(screen.passwordField(), "1234567890123456789");
    EXPECT_EQ(screen.passwordField()->text().size(), 18);
    screen.passwordField()->setText("123456");
    screen.repasswordField()->setText("123456");
    tapBind(screen);
    ASSERT_TRUE(waitFor([&] { return !screen.blnRequestBinding(); }));

    const auto request = place.business.lastRequestTo(AccountPlace::loginPath());
    ASSERT_TRUE(request);
    std::vector<std::string> names;
    for (const auto& [name, value] : request->fields) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"mobile", "password", "platform", "softid", "version", "md5", "model",
                                               "multiAgent", "apn"}));
    const std::string softId = place.deployment.softValue("soft-id");
    EXPECT_EQ(request->fieldOr("mobile"), "13800138000");
    EXPECT_EQ(request->fieldOr("platform"), "iphone");
    EXPECT_EQ(request->fieldOr("softid"), softId);
    EXPECT_EQ(request->fieldOr("multiAgent"), "7");
    EXPECT_EQ(request->fieldOr("md5"),
              localservice::md5Hex("13800138000" + softId + "123456" + place.deployment.signKey3()));
    EXPECT_EQ(QString::fromStdString(request->fieldOr("model")), BangDing_ViewControl::modelText());
    EXPECT_TRUE(BangDing_ViewControl::modelText().contains(QRegularExpression(",ios[0-9]+\\.[0-9]$")))
        << BangDing_ViewControl::modelText().toStdString();
    // The demo server knows the number and the password.
    EXPECT_EQ(defaults().string("LOGIN_USER_NUMBER"), QString::fromStdString(place.accounts->get().accountNumber));
}

TEST(BindingTest, PastedNumberKeepsNoDashesAndStillBinds) {
    AccountPlace place;
    BangDing_ViewControl screen;
    screen.view();
    screen.usernameField()->insert("13800138000");  // one edit, as a paste
    QTest::keyClicks(screen.usernameField(), "");
    EXPECT_EQ(screen.usernameField()->text(), QStringLiteral("13800138000"));
    screen.passwordField()->setText("123456");
    screen.repasswordField()->setText("123456");
    tapBind(screen);
    ASSERT_TRUE(waitFor([&] { return !screen.blnRequestBinding(); }));
    EXPECT_EQ(platform::ui::Toast::shownTexts(), QStringList{QStringLiteral("登录成功")});
}

TEST(BindingTest, ReplyDecidesWhatIsStoredShownAndTold) {
    struct Case {
        const char* reply;
        bool withDelegate;
        const char* toast;  // nullptr: nothing shown
        bool stored;
    };
    const Case cases[] = {
        {"1|80012|C77", true, "登录成功", true},
        {"1|80012|C77", false, "登录成功", true},
        // A success without the account and certificate numbers is none.
        {"1|80012", true, "登录失败", false},
        {"1", true, "登录失败", false},
        {"0|密码错误", true, "密码错误", false},
        {"0", true, "登录失败", false},
        {"2|whatever", true, "登录失败", false},
        {"", true, nullptr, false},
    };
    for (const Case& c : cases) {
        AccountPlace place;
        defaults().setString("LOGIN_USER_KEY", "13900000000");  // from an earlier binding
        place.business.scriptNext(AccountPlace::loginPath(), localservice::Reply::text(c.reply));
        RecordingDelegate delegate;
        BangDing_ViewControl screen;
        if (c.withDelegate) screen.setDelegate(&delegate);
        fill(screen, "13800138000", "123456", "123456");
        tapBind(screen);
        ASSERT_NE(screen.HUD(), nullptr);
        EXPECT_TRUE(screen.HUD()->isShowing());
        ASSERT_TRUE(waitFor([&] { return !screen.blnRequestBinding(); })) << c.reply;
        EXPECT_TRUE(!screen.HUD() || !screen.HUD()->isShowing()) << c.reply;
        EXPECT_EQ(platform::ui::Toast::shownTexts(), c.toast ? QStringList{QString::fromUtf8(c.toast)} : QStringList{})
            << c.reply;
        EXPECT_EQ(delegate.calls, c.stored && c.withDelegate ? 1 : 0) << c.reply;
        if (c.stored) {
            EXPECT_EQ(defaults().string("LOGIN_USER_KEY"), QStringLiteral("13800138000"));
            EXPECT_EQ(defaults().string("LOGIN_USER_NUMBER"), QStringLiteral("80012"));
            EXPECT_EQ(defaults().string("CERT_NUM"), QStringLiteral("C77"));
        } else {
            EXPECT_EQ(defaults().string("LOGIN_USER_KEY"), QStringLiteral("13900000000")) << c.reply;
            EXPECT_FALSE(defaults().contains("LOGIN_USER_NUMBER")) << c.reply;
            EXPECT_FALSE(defaults().contains("CERT_NUM")) << c.reply;
        }
        // The password never reaches the store, in memory or in its file.
        EXPECT_FALSE(defaults().contains("LOGIN_USER_PASS")) << c.reply;
        QFile file(platform::Paths::preferencesFile());
        if (file.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(file.readAll().contains("123456")) << c.reply;
        }
    }
}

TEST(BindingTest, APastedLongPasswordIsKeptWholeAndBinds) {
    AccountPlace place;
    const QString longPassword = QStringLiteral("12345678901234567890");  // 20 characters
    auto account = place.accounts->get();
    account.password = longPassword.toStdString();
    place.accounts->set(account);
    BangDing_ViewControl screen;
    screen.view();
    QTest::keyClicks(screen.usernameField(), "13800138000");
    for (QLineEdit* field : {screen.passwordField(), screen.repasswordField()}) {
        QGuiApplication::clipboard()->setText(longPassword);
        field->paste();
        EXPECT_EQ(field->text(), longPassword);
        // Typing at position 18 and beyond the end is refused only at 18.
        field->setCursorPosition(18);
        QTest::keyClicks(field, "x");
        EXPECT_EQ(field->text(), longPassword);
    }
    tapBind(screen);
    ASSERT_TRUE(waitFor([&] { return !screen.blnRequestBinding(); }));
    EXPECT_EQ(place.business.lastRequestTo(AccountPlace::loginPath())->fieldOr("password"), longPassword.toStdString());
    EXPECT_EQ(platform::ui::Toast::shownTexts(), QStringList{QStringLiteral("登录成功")});
}

TEST(BindingTest, DemoServerRefusesAWrongPasswordWithItsMessage) {
    AccountPlace place;
    BangDing_ViewControl screen;
    fill(screen, "13800138000", "654321", "654321");
    tapBind(screen);
    ASSERT_TRUE(waitFor([&] { return !screen.blnRequestBinding(); }));
    EXPECT_EQ(platform::ui::Toast::shownTexts(), QStringList{QStringLiteral("手机号码或密码错误")});
    EXPECT_FALSE(defaults().contains("LOGIN_USER_NUMBER"));
}

TEST(BindingTest, SecondTapWhileBusySendsNothing) {
    AccountPlace place;
    using namespace std::chrono_literals;
    place.business.scriptNext(AccountPlace::loginPath(), localservice::Reply::text("0|稍后再试").after(300ms));
    BangDing_ViewControl screen;
    fill(screen, "13800138000", "123456", "123456");
    tapBind(screen);
    tapBind(screen);
    tapBind(screen);
    ASSERT_TRUE(waitFor([&] { return !screen.blnRequestBinding(); }));
    EXPECT_EQ(place.business.requestsTo(AccountPlace::loginPath()).size(), 1u);
    EXPECT_EQ(platform::ui::Toast::shownTexts(), QStringList{QStringLiteral("稍后再试")});
    // Idle again: the next tap sends.
    tapBind(screen);
    ASSERT_TRUE(waitFor([&] { return !screen.blnRequestBinding(); }));
    EXPECT_EQ(place.business.requestsTo(AccountPlace::loginPath()).size(), 2u);
}

TEST(BindingTest, TransportFailureHidesTheOverlayShowsNothingAndStoresNothing) {
    AccountPlace place;
    place.business.stop();  // nobody listens there any more
    BangDing_ViewControl screen;
    fill(screen, "13800138000", "123456", "123456");
    tapBind(screen);
    ASSERT_TRUE(waitFor([&] { return !screen.blnRequestBinding(); }));
    EXPECT_TRUE(!screen.HUD() || !screen.HUD()->isShowing());
    EXPECT_TRUE(platform::ui::Toast::shownTexts().isEmpty());
    EXPECT_FALSE(defaults().contains("LOGIN_USER_NUMBER"));
}

TEST(BindingTest, CustomerServiceButtonOnlyWithANumberAndOneHandOffPerTap) {
    // No number, or the configuration's empty "phone": no button, no footer.
    for (const char* stored : {static_cast<const char*>(nullptr), "", "  "}) {
        AccountPlace place;
        if (stored) defaults().setString("kefuCall", stored);
        BangDing_ViewControl screen;
        screen.view();
        EXPECT_TRUE(screen.navigationItem().left.isEmpty()) << (stored ? stored : "absent");
        EXPECT_TRUE(screen.footerLabel()->text().isEmpty()) << (stored ? stored : "absent");
    }
    AccountPlace place;
    defaults().setString("kefuCall", "4008001234");
    platform::ui::ScopedHandOffRecorder recorder;
    BangDing_ViewControl screen;
    screen.view();
    EXPECT_EQ(screen.navigationItem().left.title, QStringLiteral("呼叫客服"));
    EXPECT_EQ(screen.footerLabel()->text(), QStringLiteral("忘记了密码,请呼叫客服"));
    const int widgetsBefore = static_cast<int>(screen.view()->findChildren<QWidget*>().size());
    screen.navigationItem().left.action();
    screen.navigationItem().left.action();
    EXPECT_EQ(recorder.sink().urls(), (QList<QUrl>{QUrl("tel:4008001234"), QUrl("tel:4008001234")}));
    EXPECT_EQ(screen.view()->findChildren<QWidget*>().size(), widgetsBefore);
}

// The screen goes (log-out, window replaced) while its login request runs:
// the answer that comes afterwards reaches nothing and stores nothing.
TEST(BindingTest, ScreenGoneBeforeTheAnswerLeavesNothingBehind) {
    AccountPlace place;
    HeldHttpServer held;
    services::GlobalVar::sharedInstance().setRequestIp(held.baseUrl() + QStringLiteral("/api/user2.0"));
    auto* screen = new BangDing_ViewControl;
    fill(*screen, "13800138000", "123456", "123456");
    tapBind(*screen);
    ASSERT_TRUE(waitFor([&] { return held.heldCount() == 1; }));
    delete screen;
    held.answerAll("1|80012|C77");
    // The answer has gone out and the connection is closed at both ends.
    ASSERT_TRUE(waitFor([&] { return held.openCount() == 0; }));
    EXPECT_FALSE(defaults().contains("LOGIN_USER_NUMBER"));
    EXPECT_TRUE(platform::ui::Toast::shownTexts().isEmpty());
}
