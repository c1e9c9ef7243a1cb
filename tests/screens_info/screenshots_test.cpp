#include "platform/ui/MessageComposeViewController.h"
#include "screens/info/WebView_ViewController.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>

#include "InfoPlace.h"
#include "tests/support/ScreenLook.h"

// Pictures of the information page for a person to look at (folder
// PHONE_TEST_SCREENSHOTS, else the temporary folder); the checks read each
// picture as the user does: which texts are drawn, where, whole and apart.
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
    const ScreenLook look(&place.window);
    place.push(page);
    save("info-1-page");
    // The title and the button that opens the panel share the bar; the text
    // starts under it.
    EXPECT_TRUE(look.textShownIn("好友推荐", ScreenLook::navigationBar()));
    EXPECT_TRUE(look.textShownIn("现在推荐", ScreenLook::navigationBar()));
    EXPECT_TRUE(look.noOverlap({"好友推荐", "现在推荐"}));
    EXPECT_TRUE(look.textShownIn("推荐好友使用Brevin电话", ScreenLook::topHalf()));
    EXPECT_TRUE(look.textShown("3. 发送短信给好友。"));

    page->navigationItem().right.action();
    page->TuiJian_Text()->setText("13900001111");
    ASSERT_NE(page->dimView(), nullptr);
    save("info-2-panel");
    EXPECT_TRUE(look.textShown("请输入好友的手机号码"));
    EXPECT_TRUE(look.textShown("13900001111"));
    EXPECT_TRUE(look.noOverlap({"请输入好友的手机号码", "13900001111", "发送", "取消"}));
    EXPECT_FALSE(look.textShown("3. 发送短信给好友。")) << "the panel lies over the page's text";

    page->SendSMS();
    auto* composer = qobject_cast<platform::ui::MessageComposeViewController*>(page->presentedViewController());
    ASSERT_NE(composer, nullptr);
    save("info-3-composer");
    // The composer covers the page: its bar on top, the friend's number as
    // the recipient, the invitation as the message.
    EXPECT_TRUE(look.textShownIn("推荐好友", ScreenLook::navigationBar()));
    EXPECT_TRUE(look.noOverlap({"取消", "推荐好友", "发送"}));
    EXPECT_TRUE(look.textShown("收件人:"));
    EXPECT_TRUE(look.noOverlap({"收件人:", "13900001111"}));
    EXPECT_FALSE(look.textShown("好友推荐")) << "the page's title stays under the composer";

    composer->cancel();
    save("info-4-cancelled");
    EXPECT_TRUE(look.textShown("发送取消"));
    EXPECT_TRUE(look.noOverlap({"提示信息", "发送取消", "确定"}));
}

// The reading itself tells the faults it is there for: a text cut by its
// label, a text under another widget, a hidden text, two texts drawn over
// each other.
TEST(Screenshots, ScreenLookTellsCutCoveredHiddenAndOverlappingTexts) {
    platform::ui::Window window;
    window.makeKeyAndVisible();
    auto* page = new QWidget(&window);
    page->setGeometry(window.rect());
    page->setStyleSheet("QWidget { background: white; } QLabel { color: black; font-size: 15px; }");
    auto label = [&](const QString& text, const QRect& at) {
        auto* l = new QLabel(text, page);
        l->setGeometry(at);
        return l;
    };
    label("完整的一行字", QRect(10, 10, 200, 24));
    label("这一行字太长放不下", QRect(10, 40, 50, 24));
    label("被盖住的字", QRect(10, 70, 200, 24));
    auto* cover = new QWidget(page);
    cover->setAutoFillBackground(true);
    cover->setGeometry(0, 65, 320, 34);
    label("藏起来的字", QRect(10, 100, 200, 24))->hide();
    label("左边", QRect(10, 130, 100, 24));
    label("右边", QRect(25, 130, 100, 24));
    page->show();
    InfoPlace::settle();

    const ScreenLook look(&window);
    EXPECT_TRUE(look.textShownIn("完整的一行字", QRect(0, 0, 320, 40)));
    EXPECT_FALSE(look.textShownIn("完整的一行字", ScreenLook::bottomHalf()));
    EXPECT_FALSE(look.textShown("这一行字太长放不下"));
    EXPECT_FALSE(look.textShown("被盖住的字"));
    EXPECT_FALSE(look.textShown("藏起来的字"));
    EXPECT_FALSE(look.textShown("没有这行字"));
    EXPECT_TRUE(look.noOverlap({"完整的一行字", "左边"}));
    EXPECT_FALSE(look.noOverlap({"左边", "右边"}));
}
