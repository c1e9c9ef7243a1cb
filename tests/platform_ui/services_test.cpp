#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/DelayScheduler.h"
#include "platform/ui/HostResolver.h"
#include "platform/ui/LocationProvider.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Toast.h"
#include "platform/ui/UrlOpener.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>

#include "tests/support/GatedXdgMime.h"
#include "tests/support/WaitFor.h"

using namespace platform::ui;

TEST(UrlOpenerTest, HandsOffOnlyPhoneMessageAndWebLinks) {
    struct Case {
        const char* url;
        bool accepted;
    };
    const Case cases[] = {
        {"tel:4006001234", true},
        {"sms://13800138000", true},
        {"http://example.com/page?a=1&b=2", true},
        {"HTTPS://example.com/", true},
        {"javascript:alert(1)", false},
        {"JavaScript:alert(document.cookie)", false},
        {"file:///etc/passwd", false},
        {"ftp://example.com/x", false},
        {"data:text/html,<b>x</b>", false},
        {"http:///no-host", false},
        {"", false},
        {"itms-services://?action=download-manifest", false},
    };
    ScopedHandOffRecorder recorder;
    QList<QUrl> expected;
    for (const Case& c : cases) {
        EXPECT_EQ(UrlOpener::open(c.url), c.accepted) << c.url;
        if (c.accepted) expected.append(QUrl(c.url));
    }
    EXPECT_EQ(recorder.sink().urls(), expected);
}

TEST(UrlOpenerTest, APhoneLinkWaitsForTheDesktopsAnswerNotTheWindow) {
    struct Case {
        QStringList registered;
        bool opened;
    };
    const Case cases[] = {{{"tel"}, true}, {{}, false}};
    for (const Case& c : cases) {
        GatedXdgMime xdgMime(c.registered);
        QList<QUrl> opened;
        DesktopHandOffSink desktop([&](const QUrl& url) {
            opened.append(url);
            return true;
        });
        desktop.prepare();  // asked at start, as the application does
        ASSERT_TRUE(waitedFor("the desktop to be asked", [&] { return xdgMime.questions().size() == 2; }));
        UrlOpener::setSink(&desktop);
        Toast::clearShownTexts();
        QWidget window;
        window.resize(320, 480);
        // The desktop answers only once the UI thread turns again: a tap
        // that waited for the answer would wait in vain.
        QTimer::singleShot(0, [&] { xdgMime.open(); });
        EXPECT_TRUE(UrlOpener::openOrTell("tel:4008001234", &window));
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_TRUE(Toast::shownTexts().isEmpty());
        ASSERT_TRUE(waitedFor("the desktop's answer to be acted on",
                              [&] { return !opened.isEmpty() || !Toast::shownTexts().isEmpty(); }));
        if (c.opened) {
            EXPECT_EQ(opened, QList<QUrl>{QUrl("tel:4008001234")});
            EXPECT_TRUE(Toast::shownTexts().isEmpty());
        } else {
            EXPECT_TRUE(opened.isEmpty());
            EXPECT_EQ(Toast::shownTexts(), QStringList{"没有可以拨打 4008001234 的程序"});
        }
        // Known now: the next tap is handed on, or told, at once.
        Toast::clearShownTexts();
        EXPECT_EQ(UrlOpener::openOrTell("tel:4008001234", &window), c.opened);
        EXPECT_EQ(opened.size(), c.opened ? 2 : 0);
        EXPECT_EQ(Toast::shownTexts().size(), c.opened ? 0 : 1);
        UrlOpener::setSink(nullptr);
    }
}

TEST(HostResolverTest, GivesTheFirstIPv4AddressOrNothing) {
    EXPECT_EQ(HostResolver::firstIPv4("localhost"), "127.0.0.1");
    EXPECT_EQ(HostResolver::firstIPv4("127.0.0.9"), "127.0.0.9");
    EXPECT_EQ(HostResolver::firstIPv4("no-such-host.invalid"), "");
    EXPECT_EQ(HostResolver::firstIPv4(""), "");

    QObject context;
    QString result = "unset";
    Qt::HANDLE deliveredOn = nullptr;
    HostResolver::resolve("localhost", &context, [&](const QString& address) {
        result = address;
        deliveredOn = QThread::currentThreadId();
    });
    ASSERT_TRUE(waitFor([&] { return result != "unset"; }));
    EXPECT_EQ(result, "127.0.0.1");
    EXPECT_EQ(deliveredOn, QThread::currentThreadId());
}

TEST(HostResolverTest, NoCallbackOnceTheContextIsGone) {
    bool called = false;
    {
        QObject context;
        HostResolver::resolve("localhost", &context, [&](const QString&) { called = true; });
    }
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

TEST(ProgressOverlayTest, RunsWorkOnAWorkerAndReportsOnTheMainThread) {
    QWidget parent;
    parent.resize(320, 480);
    parent.show();
    auto* overlay = new ProgressOverlay(&parent);
    overlay->setLabelText("正在查询,请稍候...");
    overlay->setDetailsLabelText("细节");
    QPointer<ProgressOverlay> guard = overlay;
    overlay->setRemoveFromSuperViewOnHide(true);
    std::atomic<Qt::HANDLE> workThread{nullptr};
    Qt::HANDLE hiddenOn = nullptr;
    int hiddenCalls = 0;
    overlay->setHiddenHandler([&] {
        hiddenOn = QThread::currentThreadId();
        ++hiddenCalls;
        EXPECT_DOUBLE_EQ(guard->progress(), 1.0);  // progress arrived before the hide
        EXPECT_EQ(guard->labelText(), "完成");
    });
    overlay->showWhileExecuting(
        [&](ProgressOverlay::Progress& progress) {
            workThread = QThread::currentThreadId();
            progress.setProgress(0.5);
            progress.setProgress(1.0);
            progress.setLabelText("完成");
        },
        true);
    EXPECT_TRUE(overlay->isShowing());
    EXPECT_EQ(overlay->geometry(), parent.rect());
    ASSERT_TRUE(waitFor([&] { return guard.isNull(); }));
    EXPECT_EQ(hiddenCalls, 1);
    EXPECT_EQ(hiddenOn, QThread::currentThreadId());
    EXPECT_NE(workThread.load(), QThread::currentThreadId());
}

TEST(DelaySchedulerTest, ManualClockRunsDueWorkInOrderAndSkipsDeadContexts) {
    ScopedManualScheduler clock;
    QStringList ran;
    auto* gone = new QObject;
    QObject alive;
    DelayScheduler::current().after(500, &alive, [&] { ran << "500"; });
    DelayScheduler::current().after(100, &alive, [&] { ran << "100"; });
    DelayScheduler::current().after(100, gone, [&] { ran << "gone"; });
    DelayScheduler::current().after(100, nullptr, [&] { ran << "free"; });
    delete gone;
    clock->advance(499);
    EXPECT_EQ(ran, (QStringList{"100", "free"}));
    clock->advance(1);
    EXPECT_EQ(ran, (QStringList{"100", "free", "500"}));
    EXPECT_EQ(clock->pendingCount(), 0);
}

TEST(LocationProviderTest, DeliversOnlyWhileUpdating) {
    TestPositionSource source;
    LocationProvider provider;
    QList<std::optional<Position>> got;
    QObject::connect(&provider, &LocationProvider::positionUpdated,
                     [&](const std::optional<Position>& p) { got.append(p); });
    source.deliver(1, 2);  // not started: nothing
    provider.startUpdatingLocation();
    EXPECT_EQ(source.activeProviders(), 1);
    source.deliver(22.5, 114.1);
    source.deliverWithoutLocation();
    provider.stopUpdatingLocation();
    source.deliver(3, 4);
    ASSERT_EQ(got.size(), 2);
    ASSERT_TRUE(got[0].has_value());
    EXPECT_DOUBLE_EQ(got[0]->latitude, 22.5);
    EXPECT_DOUBLE_EQ(got[0]->longitude, 114.1);
    EXPECT_FALSE(got[1].has_value());
    EXPECT_EQ(source.activeProviders(), 0);
}

TEST(AppLifecycleTest, ResignThenActiveEventsInOrder) {
    QStringList events;
    auto& lifecycle = AppLifecycle::instance();
    auto a = QObject::connect(&lifecycle, &AppLifecycle::didBecomeActive, [&] { events << "active"; });
    auto b = QObject::connect(&lifecycle, &AppLifecycle::willResignActive, [&] { events << "resign"; });
    lifecycle.simulateBecomeActive();
    lifecycle.simulateResignActive();
    lifecycle.simulateBecomeActive();
    QObject::disconnect(a);
    QObject::disconnect(b);
    EXPECT_EQ(events, (QStringList{"active", "resign", "active"}));
}

TEST(ProgressOverlayTest, ShowsATurningWheelAboveItsText) {
    QWidget parent;
    parent.resize(320, 480);
    parent.setObjectName("page");
    parent.setStyleSheet("#page { background: white; }");
    parent.show();
    auto* overlay = ProgressOverlay::showOn(&parent, QStringLiteral("正在查询,请稍候..."));
    auto* wheel = overlay->findChild<ActivityIndicator*>();
    ASSERT_NE(wheel, nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(wheel->isVisible());
    EXPECT_TRUE(wheel->isAnimating());
    EXPECT_EQ(wheel->size(), QSize(ActivityIndicator::kSize, ActivityIndicator::kSize));
    QLabel* label = nullptr;
    for (auto* candidate : overlay->findChildren<QLabel*>())
        if (candidate->text() == QStringLiteral("正在查询,请稍候...")) label = candidate;
    ASSERT_NE(label, nullptr);
    EXPECT_LE(wheel->mapTo(overlay, QPoint(0, wheel->height())).y(), label->mapTo(overlay, QPoint(0, 0)).y());
    // The wheel draws spokes, and its picture changes as it turns.
    const QImage before = wheel->grab().toImage();
    int drawn = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) drawn += before.pixel(x, y) != before.pixel(0, 0) ? 1 : 0;
    EXPECT_GT(drawn, 20);
    const int phase = wheel->phase();
    ASSERT_TRUE(waitFor([&] { return wheel->phase() != phase; }, 5000)) << "the wheel's next turn";
    EXPECT_NE(wheel->grab().toImage(), before);
    const QString folder = qEnvironmentVariable("PHONE_SHOTS_DIR", QDir::temp().filePath("phone-shots"));
    QDir().mkpath(folder);
    EXPECT_TRUE(parent.grab().save(QDir(folder).filePath("busy-overlay.png")));
    overlay->hideOverlay(false);
    EXPECT_FALSE(wheel->isAnimating());
}
