#pragma once
#include "localservice/http/HttpServer.h"
#include "localservice/sipapi/SipApiRoutes.h"
#include "platform/addressbook/AddressBook.h"
#include "platform/core/Paths.h"
#include "platform/core/PropertyList.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/DelayScheduler.h"
#include "platform/ui/Toast.h"
#include "screens/upgrade/UpgradeAlerts.h"
#include "services/db/BrevinDAO.h"
#include "services/state/GlobalVar.h"
#include "shell/engineport/CallEngine.h"
#include "shell/tabs/FirstEngineStart.h"
#include "shell/tabs/TabScreens.h"
#include "shell/tabs/ViewController.h"

#include "tests/support/BusinessServerPlace.h"
#include "tests/support/ProcessAddress.h"
#include "tests/support/HeldHttpServer.h"
#include "tests/support/TestServiceContext.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// Records the engine calls the screen makes, in order.
struct RecordingEngine {
    std::vector<std::string> calls;
    // One entry for each observer the engine was handed.
    std::vector<int> observers;

    CallEngine table() {
        CallEngine f;
        f.setSipServer = [this](const char* host, int port) {
            calls.push_back("server " + std::string(host) + ":" + std::to_string(port));
        };
        f.setSipAccount = [this](const char* user, const char* password) {
            calls.push_back("account " + std::string(user) + " " + std::string(password));
        };
        f.setNewObserver = [this] {
            observers.push_back(static_cast<int>(observers.size()));
            calls.push_back("callback new");
        };
        f.startPjsua = [this] {
            calls.push_back("start");
            return 0;
        };
        return f;
    }
};

// One main tab screen's world in temporary folders: a copy of the built
// bundle, an empty data folder with its own address book and database, a
// service context of its own over that bundle (its own settings store,
// clock and log), a recording engine, a first engine start of its own, a
// manual scheduler,
// the business, update and ad answers on one loopback server and the
// direct-dial server on port 8881 of a loopback address of the process's own.
class TabsPlace : public BusinessServerPlace {
public:
    TabsPlace() : BusinessServerPlace("service"), address(processLoopbackAddress()) {
        platform::AddressBook::setAccessGranted(true);
        routeBusiness();
        EXPECT_TRUE(startBusiness(address, 0));
        localservice::installSipApiRoutes(sipapi, deployment, accounts, address, 5060);
        EXPECT_TRUE(sipapi.start(address, DirectDialAccount::kSipApiPort)) << "direct-dial server on " << address;

        setDeploy("sipapi-host", QString::fromStdString(address));
        setSoft("soft-update-url", base() + "/update/check.php");
        setSoft("soft-ad-url", base() + "/ad/getad.php");
        settings().setString("LOGIN_USER_KEY", "13800138000");
        settings().setString("LOGIN_USER_NUMBER", "8001");
        setRequestIp(base() + "/api/user2.0");
        setLocalTime(12, 0);

        dao = std::make_unique<BrevinDAO>(databasePath());
    }

    ~TabsPlace() {
        for (auto* alert : platform::ui::AlertView::visibleAlerts()) delete alert;
        service.stop();
        sipapi.stop();
    }

    QString databasePath() const { return QDir(platform::Paths::documentsDir()).filePath("main_db.sqlite"); }
    QString bundlePath(const QString& name) const { return bundle.bundlePath(name); }

    void setLocalTime(int hour, int minute) {
        localTime = QDateTime(QDate(2026, 5, 1), QTime(hour, minute));
        services.setNow(localTime);
    }
    platform::UserDefaults& settings() { return services.settings(); }
    // The business server the jobs of this place's context ask.
    void setRequestIp(const QString& address) { settings().setString("REQUSET_IP", address); }

    // What the program gives a main tab screen, made of this place's parts.
    MainTabsStartup::Uses uses() {
        return {services, engine.table(), firstStart, [this] { return restartRequested; }, upgradeAlerts};
    }
    std::unique_ptr<MainTabsStartup> startup() { return std::make_unique<MainTabsStartup>(uses()); }
    std::unique_ptr<FirstUseIndex> index() {
        return std::make_unique<FirstUseIndex>(EditableDatabase(databasePath(), bundlePath("main_db.sqlite"), services),
                                               *dao);
    }

    void setSoft(const QString& key, const QString& value) { bundle.setSoft(key, value); }
    void setDeploy(const QString& key, const QString& value) { bundle.setDeploy(key, value); }

    // Waits until the screen's exchanges have all been answered.
    static bool settle(ViewController& screen) {
        return waitFor([&] { return !screen.hasPendingRequests(); });
    }
    // Waits until the client's requests have all been answered.
    static bool settle(platform::HttpClient& client) {
        return waitFor([&] { return client.pendingCount() == 0; });
    }

    std::string address;
    TestServiceContext services{bundle.bundleDir()};
    bool restartRequested = false;
    localservice::HttpServer& service = business;
    localservice::HttpServer sipapi{"sipapi"};
    platform::ui::ScopedManualScheduler clock;
    RecordingEngine engine;
    FirstEngineStart firstStart;
    // Over the main tab screen of the time, as the program's.
    UpgradeAlerts upgradeAlerts{[]() -> QWidget* {
        ViewController* main = ViewController::sharedInstance();
        return main ? main->view() : nullptr;
    }};
    QDateTime localTime;
    std::unique_ptr<BrevinDAO> dao;
};
