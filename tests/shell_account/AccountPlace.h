#pragma once
#include "localservice/business/BusinessRoutes.h"
#include "localservice/http/HttpServer.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/DelayScheduler.h"
#include "platform/ui/Toast.h"
#include "services/state/BusinessRequest.h"
#include "services/state/GlobalVar.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include "tests/support/HeldHttpServer.h"
#include "tests/support/TestBundle.h"
#include "tests/support/WaitFor.h"

// A copy of the built bundle, an empty data folder, a manual clock and the
// business server on loopback (port 0) holding the demo account.
class AccountPlace {
public:
    AccountPlace() {
        bundle_.install();
        deployment = localservice::Deployment::load(bundle_.bundleDir().toStdString());
        localservice::installBusinessRoutes(business, deployment, accounts);
        EXPECT_TRUE(business.start("127.0.0.1", 0));
        services::GlobalVar::sharedInstance().setRequestIp(QString::fromStdString(business.baseUrl()) +
                                                           QStringLiteral("/api/user2.0"));
        platform::ui::Toast::clearShownTexts();
    }
    ~AccountPlace() { business.stop(); }

    static std::string loginPath() { return std::string(localservice::kBusinessBasePath) + "/login.php"; }

    localservice::Deployment deployment;
    std::shared_ptr<localservice::AccountBook> accounts = std::make_shared<localservice::AccountBook>();
    localservice::HttpServer business{"business"};
    platform::ui::ScopedManualScheduler clock;

private:
    TestBundle bundle_;
};
