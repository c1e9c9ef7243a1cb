#include "platform/ui/MessageComposeViewController.h"
#include "screens/info/WebView_ViewController.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "InfoPlace.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/ProgressOverlay.h"
#include "tests/support/GatedXdgMime.h"

namespace {

using platform::ui::MessageComposeViewController;

// The busy wheel shown over the view: a visible box whose wheel turns.
bool wheelTurns(QWidget* view) {
    for (auto* box : view->findChildren<platform::ui::ProgressOverlay*>())
        for (auto* wheel : box->findChildren<platform::ui::ActivityIndicator*>())
            if (box->isVisible() && wheel->isVisible() && wheel->isAnimating()) return true;
    return false;
}

// The invitation's "发送" while the desktop has not yet said whether a
// program sends text messages: the tap returns and the window keeps
// turning; what follows is what the answer says.
TEST(InvitationWithASlowDesktop, SendNeverWaitsAndGoesOnAsTheAnswerSays) {
    struct Case {
        QStringList registered;
        bool composer;
    };
    const Case cases[] = {{{"sms"}, true}, {{}, false}};
    for (const Case& c : cases) {
        InfoPlace place;
        platform::UserDefaults::standard().setString("LOGIN_USER_KEY", "13800138000");
        platform::UserDefaults::standard().setString("LOGIN_USER_NUMBER", "8001");
        GatedXdgMime xdgMime(c.registered);
        platform::ui::DesktopSmsSender desktop;  // asks at once, as at start
        platform::ui::SmsHandOff::setSender(&desktop);
        ASSERT_TRUE(waitedFor("the desktop to be asked", [&] { return xdgMime.questions().size() == 1; }));
        auto* page = new WebView_ViewController(QStringLiteral("好友推荐"), QStringLiteral("邀请好友"), true);
        place.push(page);
        page->navigationItem().right.action();
        page->TuiJian_Text()->setText(QStringLiteral("13900001111"));

        // Only a turn of the UI thread lets the desktop answer.
        QTimer::singleShot(0, [&] { xdgMime.open(); });
        page->TuiJian_View()->findChild<QPushButton*>("sendButton")->click();
        EXPECT_FALSE(xdgMime.isOpen()) << "the tap did not return before the event loop turned";
        EXPECT_FALSE(page->TuiJian_View()->isVisible());
        EXPECT_EQ(page->presentedViewController(), nullptr);
        EXPECT_TRUE(InfoPlace::alertMessages().isEmpty());

        ASSERT_TRUE(waitedFor("the composer or the alert", [&] {
            return page->presentedViewController() != nullptr || !InfoPlace::alertMessages().isEmpty();
        }));
        auto* composer = qobject_cast<MessageComposeViewController*>(page->presentedViewController());
        EXPECT_EQ(composer != nullptr, c.composer);
        if (composer) {
            EXPECT_EQ(composer->recipients(), QStringList{"13900001111"});
            EXPECT_TRUE(InfoPlace::alertMessages().isEmpty());
            // The report goes out once the composer is up.
            ASSERT_TRUE(waitedFor("the invitation report",
                                  [&] { return place.business.requestsTo(InfoPlace::path("recom.php")).size() == 1; }));
        } else {
            EXPECT_EQ(InfoPlace::alertMessages(), QStringList{"提示信息/设备没有短信功能"});
            InfoPlace::settle();
            EXPECT_TRUE(place.business.requestsTo(InfoPlace::path("recom.php")).empty());
        }
        platform::ui::SmsHandOff::setSender(&place.sms.sender());
        InfoPlace::closeAlerts();
    }
}

// While the desktop has not said whether a program sends text messages,
// the user sees the busy wheel turn over the invitation page; it goes when
// the answer comes, whichever it is.
TEST(InvitationWithASlowDesktop, TheWheelTurnsUntilTheDesktopAnswers) {
    for (const QStringList& registered : {QStringList{"sms"}, QStringList{}}) {
        InfoPlace place;
        platform::UserDefaults::standard().setString("LOGIN_USER_KEY", "13800138000");
        platform::UserDefaults::standard().setString("LOGIN_USER_NUMBER", "8001");
        GatedXdgMime xdgMime(registered);
        platform::ui::DesktopSmsSender desktop;
        platform::ui::SmsHandOff::setSender(&desktop);
        ASSERT_TRUE(waitedFor("the desktop to be asked", [&] { return xdgMime.questions().size() == 1; }));
        auto* page = new WebView_ViewController(QStringLiteral("好友推荐"), QStringLiteral("邀请好友"), true);
        place.push(page);
        page->navigationItem().right.action();
        page->TuiJian_Text()->setText(QStringLiteral("13900001111"));
        EXPECT_FALSE(wheelTurns(&place.window));

        page->TuiJian_View()->findChild<QPushButton*>("sendButton")->click();
        InfoPlace::settle();  // the panel and its dimming go; the gate holds the answer
        EXPECT_TRUE(wheelTurns(page->view())) << "nothing shows that the tap is being handled";
        if (registered.isEmpty()) {
            const QString folder = qEnvironmentVariable("PHONE_SHOTS_DIR", QDir::temp().filePath("phone-shots"));
            QDir().mkpath(folder);
            EXPECT_TRUE(place.window.grab().save(QDir(folder).filePath("invitation-sending.png")));
        }

        xdgMime.open();
        ASSERT_TRUE(waitedFor("the composer or the alert", [&] {
            return page->presentedViewController() != nullptr || !InfoPlace::alertMessages().isEmpty();
        }));
        InfoPlace::settle();
        EXPECT_FALSE(wheelTurns(&place.window));
        platform::ui::SmsHandOff::setSender(&place.sms.sender());
        InfoPlace::closeAlerts();
    }
}

}  // namespace
