#include "localservice/http/Md5.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Toast.h"
#include "shell/account/ModiPwdViewController.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include "AccountPlace.h"

namespace {

platform::UserDefaults& defaults() {
    return platform::UserDefaults::standard();
}

void fill(ModiPwdViewController& screen, const QString& old, const QString& fresh, const QString& again) {
    screen.view();
    screen.usernameField()->setText(old);
    screen.passwordField()->setText(fresh);
    screen.repasswordField()->setText(again);
}

void tapChange(ModiPwdViewController& screen) {
    ASSERT_EQ(screen.navigationItem().right.title, QStringLiteral("修改"));
    screen.navigationItem().right.action();
}

QStringList fieldTexts(const ModiPwdViewController& screen) {
    return {screen.usernameField()->text(), screen.passwordField()->text(), screen.repasswordField()->text()};
}

}  // namespace

TEST(PasswordChangeTest, ScreenShowsTheBoundNumberAndSecretFields) {
    AccountPlace place;
    defaults().setString("LOGIN_USER_KEY", "13800138000");
    ModiPwdViewController screen;
    screen.view();
    EXPECT_EQ(screen.title(), QStringLiteral("修改密码"));
    QStringList texts;
    for (auto* label : screen.view()->findChildren<QLabel*>()) texts.append(label->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("当前号码:13800138000"))) << texts.join("|").toStdString();
    for (const char* caption : {"原密码：", "密码：", "确认密码："})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(caption))) << caption;
    for (QLineEdit* field : {screen.usernameField(), screen.passwordField(), screen.repasswordField()}) {
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        EXPECT_EQ(field->property("tag").toInt(), 100);
    }
    EXPECT_EQ(screen.usernameField()->placeholderText(), QStringLiteral("请输入原密码"));
    EXPECT_EQ(screen.passwordField()->placeholderText(), QStringLiteral("请输入密码"));
    EXPECT_EQ(screen.repasswordField()->placeholderText(), QStringLiteral("请输入确认密码"));
}

TEST(PasswordChangeTest, EmptinessIsCheckedBeforeTheMismatchAndNothingIsSentOnAnError) {
    struct Case {
        const char* old;
        const char* fresh;
        const char* again;
        const char* toast;
    };
    const Case cases[] = {
        {"", "111111", "222222", "请输入密码"},  // differing new passwords too
        {"123456", "", "", "请输入密码"},
        {"123456", "654321", "", "请输入密码"},
        {"123456", "654321", "654320", "两次输入的新密码不一样"},
    };
    for (const Case& c : cases) {
        AccountPlace place;
        ModiPwdViewController screen;
        fill(screen, c.old, c.fresh, c.again);
        tapChange(screen);
        EXPECT_EQ(platform::ui::Toast::shownTexts(), QStringList{QString::fromUtf8(c.toast)}) << c.old << c.again;
        EXPECT_FALSE(screen.isSending());
        EXPECT_TRUE(place.business.requests().empty());
    }
}

TEST(PasswordChangeTest, DemoServerTakesTheChangeSignedWithoutThePasswords) {
    AccountPlace place;
    defaults().setString("LOGIN_USER_KEY", "13800138000");
    defaults().setString("multiAgent", "3");
    ModiPwdViewController screen;
    // A new password equal to the old one would go out the same way.
    fill(screen, "123456", "654321", "654321");
    tapChange(screen);
    ASSERT_NE(screen.HUD(), nullptr);
    EXPECT_TRUE(screen.HUD()->isShowing());
    EXPECT_EQ(screen.HUD()->labelText(), QStringLiteral("正在提交,请稍候..."));
    ASSERT_TRUE(waitFor([&] { return !screen.isSending(); }));
    EXPECT_TRUE(!screen.HUD() || !screen.HUD()->isShowing());

    const auto request = place.business.lastRequestTo(AccountPlace::path("modipass.php"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->fieldNames(), (std::vector<std::string>{"softid", "mobile", "oldpass", "newpass", "md5",
                                                               "multiAgent", "apn", "version"}));
    const std::string softId = place.deployment.softValue("soft-id");
    EXPECT_EQ(request->fieldOr("oldpass"), "123456");
    EXPECT_EQ(request->fieldOr("newpass"), "654321");
    EXPECT_EQ(request->fieldOr("multiAgent"), "3");
    EXPECT_EQ(request->fieldOr("version"), place.deployment.softValue("soft-version"));
    EXPECT_EQ(request->fieldOr("md5"), localservice::md5Hex("13800138000" + softId + place.deployment.signKey3()));
    EXPECT_EQ(request->header("Connection"), std::optional<std::string>("close"));

    EXPECT_EQ(platform::ui::Toast::shownTexts(), QStringList{QStringLiteral("密码修改成功")});
    EXPECT_EQ(fieldTexts(screen), (QStringList{"", "", ""}));
    EXPECT_EQ(place.accounts->get().password, "654321");
    // No password reaches the store, in memory or in its file.
    EXPECT_FALSE(defaults().contains("LOGIN_USER_PASS"));
    QFile file(platform::Paths::preferencesFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    EXPECT_FALSE(stored.contains("123456"));
    EXPECT_FALSE(stored.contains("654321"));
}

TEST(PasswordChangeTest, ReplyDecidesWhatIsShownAndWhetherTheFieldsEmpty) {
    struct Case {
        const char* reply;  // nullptr: the server is gone
        const char* toast;  // nullptr: nothing shown
        bool emptied;
    };
    const Case cases[] = {
        {"1", "密码修改成功", true},
        {"1|ok", "密码修改成功", true},
        {"0|原密码错误", "原密码错误", false},
        {"0", nullptr, false},
        {"0|", nullptr, false},
        {"", nullptr, false},
        {nullptr, "修改失败,/网络不通或者连接超时", false},
    };
    for (const Case& c : cases) {
        AccountPlace place;
        defaults().setString("LOGIN_USER_KEY", "13800138000");
        place.business.scriptNext(AccountPlace::path("modipass.php"),
                                  c.reply ? localservice::Reply::text(c.reply) : localservice::Reply::dropped());
        ModiPwdViewController screen;
        fill(screen, "111111", "222222", "222222");
        tapChange(screen);
        ASSERT_TRUE(waitFor([&] { return !screen.isSending(); }));
        EXPECT_TRUE(!screen.HUD() || !screen.HUD()->isShowing());
        EXPECT_EQ(platform::ui::Toast::shownTexts(), c.toast ? QStringList{QString::fromUtf8(c.toast)} : QStringList{})
            << (c.reply ? c.reply : "gone");
        const QStringList expected = c.emptied ? QStringList{"", "", ""} : QStringList{"111111", "222222", "222222"};
        EXPECT_EQ(fieldTexts(screen), expected) << (c.reply ? c.reply : "gone");
    }
}
