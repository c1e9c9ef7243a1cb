#pragma once
#include "localservice/account/AccountRoutes.h"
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
// business server on loopback (port 0) holding the demo account and its
// account scripts.
class AccountPlace {
public:
    AccountPlace() {
        bundle_.install();
        deployment = localservice::Deployment::load(bundle_.bundleDir().toStdString());
        localservice::installBusinessRoutes(business, deployment, accounts);
        localservice::installAccountRoutes(business, deployment, accounts);
        EXPECT_TRUE(business.start("127.0.0.1", 0));
        services::GlobalVar::sharedInstance().setRequestIp(QString::fromStdString(business.baseUrl()) +
                                                           QStringLiteral("/api/user2.0"));
        platform::ui::Toast::clearShownTexts();
    }
    ~AccountPlace() { business.stop(); }

    static std::string loginPath() { return std::string(localservice::kBusinessBasePath) + "/login.php"; }
    static std::string path(const char* script) { return std::string(localservice::kBusinessBasePath) + "/" + script; }

    // The bundle's public-interface address made to point at this place's server.
    void pointRecoveryHere() {
        const QString address = QString::fromStdString(business.baseUrl()) + QStringLiteral("/public");
        bundle_.setSoft(QStringLiteral("soft-public-interface-url"), address);
        deployment.soft["soft-public-interface-url"] = address.toStdString();
    }
    std::string recoveryPath() const { return localservice::AccountRoutes::recoveryPath(deployment); }

    localservice::Deployment deployment;
    std::shared_ptr<localservice::AccountBook> accounts = std::make_shared<localservice::AccountBook>();
    localservice::HttpServer business{"business"};
    platform::ui::ScopedManualScheduler clock;

private:
    TestBundle bundle_;
};
