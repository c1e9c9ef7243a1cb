#include "platform/ui/MessageComposeViewController.h"
#include "screens/info/WebView_ViewController.h"

#include <QDir>
#include <QLineEdit>

#include "InfoPlace.h"

// Pictures of the information page for a person to look at (folder
// PHONE_TEST_SCREENSHOTS, else the temporary folder); the checks only make
// sure each picture shows what it is named after.
TEST(Screenshots, InformationPagePanelAndComposer) {
    InfoPlace place;
    platform::UserDefaults::standard().setString("LOGIN_USER_KEY", "13800138000");
    platform::UserDefaults::standard().setString("LOGIN_USER_NUMBER", "8001");
    const QString folder = qEnvironmentVariable("PHONE_TEST_SCREENSHOTS", QDir::tempPath());
    QDir().mkpath(folder);
    auto save = [&](const QString& name) {
        InfoPlace::settle();
        EXPECT_TRUE(place.window.grab().save(QDir(folder).filePath(name + ".png"))) << name.toStdString();
    };
    auto* page = new WebView_ViewController(
        QStringLiteral("好友推荐"),
        QStringLiteral("推荐好友使用Brevin电话,好友注册成功后,您和好友各得10分钟通话时长。\n\n"
                       "1. 点击右上角\"现在推荐\"。\n2. 输入好友的手机号码。\n3. 发送短信给好友。"),
        true);
    place.push(page);
    save("info-1-page");
    page->navigationItem().right.action();
    page->TuiJian_Text()->setText("13900001111");
    ASSERT_NE(page->dimView(), nullptr);
    save("info-2-panel");
    page->SendSMS();
    auto* composer = qobject_cast<platform::ui::MessageComposeViewController*>(page->presentedViewController());
    ASSERT_NE(composer, nullptr);
    save("info-3-composer");
    composer->cancel();
    save("info-4-cancelled");
}
