#pragma once
// The dial pad's header and ads against the local service: one server on
// port 8008 of the process's own loopback address (the ad pictures live on
// that port) with the business, ad and web-site routes; a bundle copy whose
// addresses point there; a database in the data folder; a manual clock.
#include "localservice/ad/AdRoutes.h"
#include "localservice/web/WebSiteRoutes.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/DelayScheduler.h"
#include "platform/ui/Toast.h"
#include "platform/ui/Window.h"
#include "services/state/Clock.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/GlobalVar.h"

#include "tests/support/BusinessServerPlace.h"
#include "tests/support/ProcessAddress.h"
#include "tests/support/TestBundle.h"
#include "tests/support/TestServiceContext.h"
#include "tests/support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// One bundle and data folder per process: the database's shared instance
// opens its file once.
inline TestBundle& processBundle() {
    static TestBundle bundle;
    static bool prepared = [] {
        bundle.install();
        QDir().mkpath(platform::Paths::documentsDir());
        QFile::copy(bundle.bundlePath("main_db.sqlite"),
                    QDir(platform::Paths::documentsDir()).filePath("main_db.sqlite"));
        QFile::setPermissions(QDir(platform::Paths::documentsDir()).filePath("main_db.sqlite"),
                              QFile::ReadOwner | QFile::WriteOwner);
        return true;
    }();
    (void)prepared;
    return bundle;
}

class AdsPlace : public BusinessServerPlace {
public:
    static constexpr int kAdPort = 8008;

    AdsPlace() : BusinessServerPlace(processBundle(), "service"), address(processLoopbackAddress()) {
        QFile::remove(platform::Paths::preferencesFile());
        platform::UserDefaults::standard().reload();
        // The screens here still read the process's store and clock: the
        // jobs' context shares both.
        services.followProcessClock();
        const QString host = QString::fromStdString(address);
        bundle.setSoft("soft-ad-url", QStringLiteral("http://%1:%2/ad/getad.php").arg(host).arg(kAdPort));
        bundle.setDeploy("info-host", QStringLiteral("%1:%2").arg(host).arg(kAdPort));
        routeBusiness();
        localservice::installAdRoutes(server, deployment);
        localservice::installWebSiteRoutes(server, deployment);
        EXPECT_TRUE(startBusiness(address, kAdPort)) << "port 8008 on " << address;
        auto& defaults = platform::UserDefaults::standard();
        defaults.setString(keys::LoginUserKey, "13800138000");
        defaults.setString(keys::LoginUserNumber, "8001");
        setToday(QDate(2026, 5, 1));
        window.makeKeyAndVisible();
    }

    ~AdsPlace() {
        window.setRootViewController(nullptr);
        waitFor([] { return false; }, 30);
        services::Clock::setSourceForTesting({});
    }

    static void setToday(const QDate& day) {
        const qint64 at = QDateTime(day, QTime(12, 0)).toMSecsSinceEpoch();
        services::Clock::setSourceForTesting([at] { return at; });
    }

    std::string address;
    TestServiceContext services{bundle.bundleDir(), &platform::UserDefaults::standard()};
    localservice::HttpServer& server = business;
    platform::ui::Window window;
};
