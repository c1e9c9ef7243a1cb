#pragma once
// Shared by the calling-screen test programs: a data folder with the
// bundle's database, a window whose root stands in for the main tab screen,
// a manual clock, a recording engine and the business server on loopback.
#include "localservice/business/BusinessRoutes.h"
#include "localservice/http/HttpServer.h"
#include "platform/addressbook/AddressBook.h"
#include "platform/core/Bundle.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/DelayScheduler.h"
#include "platform/ui/Toast.h"
#include "platform/ui/ViewControllerBase.h"
#include "platform/ui/Window.h"
#include "services/db/BrevinDAO.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/GlobalVar.h"
#include "shell/call/CallViewController.h"
#include "platform/sound/TonePlayer.h"
#include "shell/engineport/CallEngine.h"
#include "tests/support/ScreenCalling.h"
#include "tests/support/TestServiceContext.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>

inline void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The process keeps one data folder (the database's shared instance opens
// its file once); each place empties the history and the defaults.
inline const QString& processDataDir() {
    static QTemporaryDir dir;
    static bool prepared = [] {
        platform::Paths::setBundleDir(QStringLiteral(PHONE_BUNDLE_DIR));
        platform::Paths::setDataDir(dir.path());
        QDir().mkpath(platform::Paths::documentsDir());
        const QString db = QDir(platform::Paths::documentsDir()).filePath("main_db.sqlite");
        QFile::copy(QStringLiteral(PHONE_BUNDLE_DIR "/main_db.sqlite"), db);
        QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
        platform::AddressBook::setAccessGranted(true);
        return true;
    }();
    (void)prepared;
    static const QString path = dir.path();
    return path;
}

// The call-type choice as the user meets it: with an answer of 0 or more the
// sheet must be up with its title and buttons and is answered; with a
// negative answer no sheet may be shown. Callers wrap it in
// ASSERT_NO_FATAL_FAILURE.
inline void answerCallTypeChoice(int answer) {
    const auto sheets = platform::ui::ActionSheet::visibleSheets();
    if (answer < 0) {
        EXPECT_TRUE(sheets.isEmpty());
        return;
    }
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0]->title(), "温馨提示");
    EXPECT_EQ(sheets[0]->buttonTitles(), (QStringList{"直拨", "回拨", "取消"}));
    sheets[0]->clickButtonAtIndex(answer);
}

class CallPlace {
public:
    CallPlace() {
        processDataDir();
        QFile::remove(platform::Paths::preferencesFile());
        platform::UserDefaults::standard().reload();
        auto& defaults = platform::UserDefaults::standard();
        defaults.setString(keys::LoginUserKey, "13800138000");
        defaults.setString(keys::LoginUserNumber, "8001");
        BrevinDAO::sharedInstance().deleteAllCallRecord();
        BrevinDAO::sharedInstance().setClock([] { return QDateTime::currentDateTime(); });

        engine.makeCall = [this](const char* n) {
            std::lock_guard lock(mutex);
            madeCalls.append(QString::fromUtf8(n));
        };
        engine.hangupCall = [this](HangupScope scope) {
            std::lock_guard lock(mutex);
            hangUps.append(scope);
        };
        // The screens that open calls still read the process's store and
        // clock, so the sessions' context shares them.
        services.followProcessClock();
        screenSessionParts() = [this] { return sessionParts(); };
        TonePlayer::setAudioOutputEnabled(false);
        TonePlayer::clearEvents();
        platform::ui::Toast::clearShownTexts();

        root = new platform::ui::ViewControllerBase;
        window.setRootViewController(root);
        window.makeKeyAndVisible();
        // The application becomes active once, before any call: a call-back's
        // screen closes when it does. On a loaded machine the window's
        // activation can take longer than a few passes of the event loop.
        EXPECT_TRUE(waitedFor("the window to make the application active",
                              [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
        settle();
    }

    ~CallPlace() {
        business.stop();
        screenSessionParts() = {};
        window.setRootViewController(nullptr);
        settle();
    }

    // The business server with its routes on a port of its own.
    void startBusiness() {
        localservice::Deployment deployment;
        deployment.deploy["sign-key-3"] = platform::Bundle::deploy("sign-key-3").value_or("").toStdString();
        localservice::installBusinessRoutes(business, deployment);
        ASSERT_TRUE(business.start("127.0.0.1", 0));
        services::GlobalVar::sharedInstance().setRequestIp(QString::fromStdString(business.baseUrl()) + "/api/user2.0");
    }

    // What this place's call sessions use: its recording engine, its context,
    // its manual scheduler.
    CallSession::Parts sessionParts() {
        return {engine, services, *clock, platform::NotificationCenter::defaultCenter(),
                platform::ui::AppLifecycle::instance()};
    }

    CallViewController* openScreen() {
        const auto screens = CallViewController::openScreens();
        return screens.isEmpty() ? nullptr : screens.last();
    }

    QStringList calls() {
        std::lock_guard lock(mutex);
        return madeCalls;
    }

    platform::ui::ScopedManualScheduler clock;
    TestServiceContext services{{}, &platform::UserDefaults::standard()};
    CallEngine engine;
    platform::ui::Window window;
    platform::ui::ViewControllerBase* root = nullptr;
    localservice::HttpServer business{"business"};
    std::mutex mutex;
    QStringList madeCalls;
    QList<HangupScope> hangUps;
};
