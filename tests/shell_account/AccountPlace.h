#pragma once
#include "localservice/account/AccountRoutes.h"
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

#include "tests/support/BusinessServerPlace.h"
#include "tests/support/HeldHttpServer.h"
#include "tests/support/WaitFor.h"

// A copy of the built bundle, an empty data folder, a manual clock and the
// business server on loopback (port 0) holding the demo account and its
// account scripts.
class AccountPlace : public BusinessServerPlace {
public:
    AccountPlace() {
        routeBusiness();
        localservice::installAccountRoutes(business, deployment, accounts);
        EXPECT_TRUE(startBusiness());
    }

    static std::string loginPath() { return path("login.php"); }

    // The bundle's public-interface address made to point at this place's server.
    void pointRecoveryHere() {
        const QString address = base() + QStringLiteral("/public");
        bundle.setSoft(QStringLiteral("soft-public-interface-url"), address);
        deployment.soft["soft-public-interface-url"] = address.toStdString();
    }
    std::string recoveryPath() const { return localservice::AccountRoutes::recoveryPath(deployment); }

    platform::ui::ScopedManualScheduler clock;
};
