#include <QDir>
#include <QPushButton>
#include <QTimer>

#include "MorePlace.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/ProgressOverlay.h"
#include "tests/support/GatedXdgMime.h"

namespace {

// The busy wheel shown in the window: a visible box whose wheel turns.
bool wheelTurns(QWidget* window) {
    for (auto* box : window->findChildren<platform::ui::ProgressOverlay*>())
        for (auto* wheel : box->findChildren<platform::ui::ActivityIndicator*>())
            if (box->isVisible() && wheel->isVisible() && wheel->isAnimating()) return true;
    return false;
}

// "呼叫客服" while the desktop has not yet said which program takes phone
// links: the tap returns and the window keeps turning; the number is handed
// on, or the toast tells it is not, when the answer comes.
TEST(CustomerServiceWithASlowDesktop, TheTapNeverWaitsAndTheAnswerDecides) {
    struct Case {
        QStringList registered;
        bool handedOn;
    };
    const Case cases[] = {{{"tel", "sms"}, true}, {{"sms"}, false}};
    for (const Case& c : cases) {
        MorePlace place;
        platform::UserDefaults::standard().setString("kefuCall", "4008001234");
        GatedXdgMime xdgMime(c.registered);
        QList<QUrl> opened;
        platform::ui::DesktopHandOffSink desktop([&](const QUrl& url) {
            opened.append(url);
            return true;
        });
        desktop.prepare();  // asked at start, as the application does
        ASSERT_TRUE(waitedFor("the desktop to be asked", [&] { return xdgMime.questions().size() == 2; }));
        platform::ui::UrlOpener::setSink(&desktop);
        platform::ui::Toast::clearShownTexts();
        auto* more = place.open();
        ASSERT_EQ(more->navigationItem().right.title, "呼叫客服");

        // Only a turn of the UI thread lets the desktop answer.
        QTimer::singleShot(0, [&] { xdgMime.open(); });
        place.nav->rightButton()->click();
        EXPECT_FALSE(xdgMime.isOpen()) << "the tap did not return before the event loop turned";
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_TRUE(platform::ui::Toast::shownTexts().isEmpty());

        ASSERT_TRUE(waitedFor("the hand-off or its toast",
                              [&] { return !opened.isEmpty() || !platform::ui::Toast::shownTexts().isEmpty(); }));
        if (c.handedOn) {
            EXPECT_EQ(opened, QList<QUrl>{QUrl("tel:4008001234")});
            EXPECT_TRUE(platform::ui::Toast::shownTexts().isEmpty());
        } else {
            EXPECT_TRUE(opened.isEmpty());
            EXPECT_EQ(platform::ui::Toast::shownTexts(), QStringList{"没有可以拨打 4008001234 的程序"});
        }
        platform::ui::UrlOpener::setSink(&place.handOffs.sink());
    }
}

// While the desktop has not answered, the user sees the busy wheel turn
// over the tab; it goes when the answer comes, whichever it is.
TEST(CustomerServiceWithASlowDesktop, TheWheelTurnsUntilTheDesktopAnswers) {
    for (const QStringList& registered : {QStringList{"tel"}, QStringList{}}) {
        MorePlace place;
        platform::UserDefaults::standard().setString("kefuCall", "4008001234");
        GatedXdgMime xdgMime(registered);
        platform::ui::DesktopHandOffSink desktop([](const QUrl&) { return true; });
        desktop.prepare();
        ASSERT_TRUE(waitedFor("the desktop to be asked", [&] { return xdgMime.questions().size() == 2; }));
        platform::ui::UrlOpener::setSink(&desktop);
        platform::ui::Toast::clearShownTexts();
        auto* more = place.open();
        ASSERT_EQ(more->navigationItem().right.title, "呼叫客服");
        EXPECT_FALSE(wheelTurns(&place.window));

        place.nav->rightButton()->click();
        for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();  // the gate holds the answer
        EXPECT_TRUE(wheelTurns(&place.window)) << "nothing shows that the tap is being handled";
        if (registered.isEmpty()) {
            const QString folder = qEnvironmentVariable("PHONE_SHOTS_DIR", QDir::temp().filePath("phone-shots"));
            QDir().mkpath(folder);
            EXPECT_TRUE(place.window.grab().save(QDir(folder).filePath("more-tab-calling-service.png")));
        }

        xdgMime.open();
        ASSERT_TRUE(waitedFor("the wheel to stop", [&] { return !wheelTurns(&place.window); }));
        platform::ui::UrlOpener::setSink(&place.handOffs.sink());
    }
}

}  // namespace
