#pragma once
#include "localservice/http/Md5.h"
#include "localservice/pay/PayRoutes.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/DelayScheduler.h"
#include "platform/ui/Toast.h"
#include "services/state/GlobalVar.h"

#include <gtest/gtest.h>
#include <memory>

#include "tests/support/BusinessServerPlace.h"
#include "tests/support/ProcessAddress.h"
#include "tests/support/TestServiceContext.h"
#include "tests/support/WaitFor.h"

// A copy of the bundle whose "soft-name" is 飞讯, a bound demo user and one
// server on port 8008 of a loopback address of this process: the business
// routes under /api/user2.0 and the pay host's under /lyb/tel.
class RechargePlace : public BusinessServerPlace {
public:
    static constexpr char kNumber[] = "13800138000";

    RechargePlace() : BusinessServerPlace("pay"), address(processLoopbackAddress()) {
        bundle.setSoft("soft-name", QStringLiteral("飞讯"));
        bundle.setDeploy("pay-host", QString::fromStdString(address));
        routeBusiness();
        localservice::installPayRoutes(server, server, deployment, accounts);
        EXPECT_TRUE(startBusiness(address, 8008)) << "pay host on " << address;
        setUser(kNumber, "8001");
    }

    ~RechargePlace() {
        for (auto* alert : platform::ui::AlertView::visibleAlerts()) delete alert;
    }

    static void setUser(const QString& number, const QString& account) {
        auto& defaults = platform::UserDefaults::standard();
        defaults.setString("LOGIN_USER_KEY", number);
        if (account.isEmpty())
            defaults.remove("LOGIN_USER_NUMBER");
        else
            defaults.setString("LOGIN_USER_NUMBER", account);
        defaults.synchronize();
    }

    static std::string payPath() { return path("pay.php"); }
    static std::string payHostPath(const std::string& script) {
        return std::string(localservice::kPayBasePath) + "/" + script;
    }
    std::string sign(const std::string& values) const { return localservice::md5Hex(values + deployment.signKey3()); }
    std::string softId() const { return deployment.softValue("soft-id"); }

    // The alert on screen now (the last one), or none.
    static platform::ui::AlertView* alert() {
        const auto alerts = platform::ui::AlertView::visibleAlerts();
        return alerts.isEmpty() ? nullptr : alerts.last();
    }

    std::string address;
    localservice::HttpServer& server = business;
    platform::ui::ScopedManualScheduler clock;
    // The screens' context: this place's bundle and the process's settings
    // store, which the place's user and the tests' switches are written to.
    TestServiceContext services{bundle.bundleDir(), &platform::UserDefaults::standard()};
};

inline std::vector<std::string> fieldNames(const localservice::RecordedRequest& request) {
    std::vector<std::string> names;
    for (const auto& [name, value] : request.fields) names.push_back(name);
    return names;
}
