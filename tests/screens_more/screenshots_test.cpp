#include "MorePlace.h"

#include "localservice/web/WebSiteRoutes.h"
#include "screens/info/WebView_ViewController.h"
#include "screens/views/QrCodeView.h"
#include "shell/calltime/RecordCallingTimeViewCtrl.h"
#include "shell/settings/DialSettingViewController.h"
#include "shell/settings/LocalDisNumSetViewController.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTextEdit>

#include "tests/support/ScreenLook.h"

namespace {

// How much of the picture is not the plain background: a screen that drew
// its texts has a good share of dark pixels.
int darkPixels(const QImage& image) {
    int dark = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (image.pixelColor(x, y).lightness() < 100) ++dark;
    return dark;
}

// Runs what is queued, deletions included, so a picture shows the screen as
// it stands once its own handlers have run (a closed card gone).
void settleEvents() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Pictures of the More tab and what its rows open, kept in /tmp for a
// person to look at, each read as the user does: which texts are drawn,
// where, whole and apart.
TEST(MoreScreenshots, TabAndItsScreensAreDrawn) {
    MorePlace place;
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString("kefuCall", "4008001234");
    localservice::installWebSiteRoutes(place.service, place.deployment);
    defaults.setString("qrCodeStr", place.base() + "/adpic/qrcode.png");
    defaults.setString("starTime", "1700000000");
    defaults.setString("endTime", "1700000125");
    const QString folder = QDir::tempPath() + "/phone-more-screens";
    QDir().mkpath(folder);
    place.window.resize(320, 480);
    auto* more = place.open();
    const ScreenLook look(&place.window);
    const auto shoot = [&](const QString& name) {
        settleEvents();
        const QImage picture = place.window.grab().toImage();
        EXPECT_TRUE(picture.save(folder + "/" + name + ".png"));
        EXPECT_GT(darkPixels(picture), 200) << name.toStdString();
    };
    shoot("more");
    EXPECT_TRUE(look.textShownIn("更多", ScreenLook::navigationBar()));
    EXPECT_TRUE(look.textShownIn("呼叫客服", ScreenLook::navigationBar()));
    EXPECT_TRUE(look.noOverlap({"更多", "呼叫客服"}));
    const QStringList rows = {"最新优惠", "推荐好友", "查询余额", "修改密码", "注销账号", "资费说明", "在线升级"};
    for (const QString& row : rows) EXPECT_TRUE(look.textShown(row));
    EXPECT_TRUE(look.noOverlap(rows));
    more->ShowYuE(QStringLiteral("可用余额:10元\n\n 有效期:2016-12-31"));
    shoot("more-balance");
    EXPECT_TRUE(look.textShownIn("可用余额:10元", ScreenLook::content()));
    EXPECT_TRUE(look.textShownIn("有效期:2016-12-31", ScreenLook::content()));
    more->ClearHUD();
    place.service.scriptNext("/update/check.php",
                             localservice::Reply::xml("<root><code>0</code><url>http://x/app</url></root>"));
    ASSERT_TRUE(place.tap("在线升级"));
    ASSERT_TRUE(place.settle());
    shoot("more-update-offer");
    EXPECT_TRUE(look.textShown("发现新版本，需要更新吗？"));
    EXPECT_TRUE(look.noOverlap({"更新", "发现新版本，需要更新吗？", "确定", "取消"}));
    place.lastAlert()->clickButtonAtIndex(1);
    place.service.scriptNext(
        "/api/user2.0/getmsg.php",
        localservice::Reply::text("1|推荐好友使用本软件，双方各得话费。\\n\n每邀请一位好友得5元。"));
    ASSERT_TRUE(place.tap("推荐好友"));
    ASSERT_TRUE(place.settle());
    shoot("information-page");
    EXPECT_TRUE(look.textShownIn("推荐好友使用本软件", ScreenLook::topHalf()));
    place.nav->popViewController(false);
    ASSERT_TRUE(place.tap("软件名片"));
    auto* card = qobject_cast<QrCodeView*>(more->mingpianView());
    ASSERT_TRUE(card);
    ASSERT_TRUE(waitFor([&] { return card->qrCodeView() != nullptr; }));
    shoot("qr-card");
    more->viewRemove();
    // Each screen's title on the bar and its rows' texts, whole and apart
    // (the card closed above no longer over them).
    const std::pair<platform::ui::ViewControllerBase*, QStringList> screens[] = {
        {new DialSettingViewController,
         {"拨打设置", "按键音", "拨号盘按键时播放按键音", "显示本机号码", "关闭后拨出的号码前加拨 9"}},
        {new LocalDisNumSetViewController, {"本地区号设置", "确定", "本地区号:"}},
        {new RecordCallingTimeViewCtrl,
         {"通话时长", "开始时间:1700000000 (秒)", "结束时间:1700000125 (秒)", "用了:125 (秒)"}},
    };
    for (const auto& [screen, texts] : screens) {
        const QString name = screen->metaObject()->className();
        place.nav->pushViewController(screen, false);
        shoot(name);
        EXPECT_TRUE(look.textShownIn(texts[0], ScreenLook::navigationBar())) << name.toStdString();
        for (const QString& text : texts) EXPECT_TRUE(look.textShown(text)) << name.toStdString();
        EXPECT_TRUE(look.noOverlap(texts)) << name.toStdString();
        place.nav->popViewController(false);
    }
}

// The five information pages as the local service fills them.
TEST(MoreScreenshots, InformationPagesOfTheLocalService) {
    MorePlace place;
    const QString folder = QDir::tempPath() + "/phone-more-screens";
    QDir().mkpath(folder);
    place.window.resize(320, 480);
    place.open();
    const std::pair<const char*, const char*> pages[] = {
        {"最新优惠", "info-offers"}, {"推荐好友", "info-invitation"}, {"资费说明", "info-tariffs"},
        {"关于我们", "info-about"},  {"帮助中心", "info-help"},
    };
    for (const auto& [title, name] : pages) {
        ASSERT_TRUE(place.tap(QString::fromUtf8(title))) << title;
        ASSERT_TRUE(waitFor([&] { return place.nav->topViewController() != place.more; })) << title;
        auto* page = qobject_cast<WebView_ViewController*>(place.nav->topViewController());
        ASSERT_NE(page, nullptr) << title;
        settleEvents();
        EXPECT_GT(page->Siliwen_Text()->toPlainText().size(), 40) << title;
        const QImage picture = place.window.grab().toImage();
        EXPECT_TRUE(picture.save(folder + "/" + name + ".png"));
        EXPECT_GT(darkPixels(picture), 400) << title;
        // The way back on the bar (the page has no title of its own); its
        // text begins in sight under it.
        const ScreenLook look(&place.window);
        EXPECT_TRUE(look.textShownIn("返回", ScreenLook::navigationBar())) << title;
        const QString text = page->Siliwen_Text()->toPlainText().trimmed();
        EXPECT_TRUE(look.textShownIn(text.left(text.indexOf(QRegularExpression("[\\n，。,]"))), ScreenLook::topHalf()))
            << title;
        place.nav->popViewController(false);
        settleEvents();
    }
}

}  // namespace
