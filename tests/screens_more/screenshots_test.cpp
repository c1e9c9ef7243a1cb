#include "MorePlace.h"

#include "localservice/web/WebSiteRoutes.h"
#include "screens/info/WebView_ViewController.h"
#include "screens/views/QrCodeView.h"
#include "shell/calltime/RecordCallingTimeViewCtrl.h"
#include "shell/settings/DialSettingViewController.h"
#include "shell/settings/LocalDisNumSetViewController.h"

#include <QDir>
#include <QImage>
#include <QTextEdit>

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

// Pictures of the More tab and what its rows open, kept in /tmp for a
// person to look at.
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
    const auto shoot = [&](const QString& name) {
        waitFor([] { return true; });
        const QImage picture = place.window.grab().toImage();
        EXPECT_TRUE(picture.save(folder + "/" + name + ".png"));
        EXPECT_GT(darkPixels(picture), 200) << name.toStdString();
    };
    shoot("more");
    more->ShowYuE(QStringLiteral("可用余额:10元\n\n 有效期:2016-12-31"));
    shoot("more-balance");
    more->ClearHUD();
    place.service.scriptNext("/update/check.php",
                             localservice::Reply::xml("<root><code>0</code><url>http://x/app</url></root>"));
    ASSERT_TRUE(place.tap("在线升级"));
    ASSERT_TRUE(place.settle());
    shoot("more-update-offer");
    place.lastAlert()->clickButtonAtIndex(1);
    place.service.scriptNext(
        "/api/user2.0/getmsg.php",
        localservice::Reply::text("1|推荐好友使用本软件，双方各得话费。\\n\n每邀请一位好友得5元。"));
    ASSERT_TRUE(place.tap("推荐好友"));
    ASSERT_TRUE(place.settle());
    shoot("information-page");
    place.nav->popViewController(false);
    ASSERT_TRUE(place.tap("软件名片"));
    auto* card = qobject_cast<QrCodeView*>(more->mingpianView());
    ASSERT_TRUE(card);
    ASSERT_TRUE(waitFor([&] { return card->qrCodeView() != nullptr; }));
    shoot("qr-card");
    more->viewRemove();
    for (auto* screen : std::initializer_list<platform::ui::ViewControllerBase*>{
             new DialSettingViewController, new LocalDisNumSetViewController, new RecordCallingTimeViewCtrl}) {
        const QString name = screen->metaObject()->className();
        place.nav->pushViewController(screen, false);
        shoot(name);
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
        waitFor([] { return true; });
        EXPECT_GT(page->Siliwen_Text()->toPlainText().size(), 40) << title;
        const QImage picture = place.window.grab().toImage();
        EXPECT_TRUE(picture.save(folder + "/" + name + ".png"));
        EXPECT_GT(darkPixels(picture), 400) << title;
        place.nav->popViewController(false);
        waitFor([] { return true; });
    }
}

}  // namespace
