#pragma once
// The More tab's world: a copy of the bundle in temporary folders, the
// business, update and call-time servers on loopback, the tab inside its
// navigation and tab controllers in a window, a manual clock, recorded
// hand-offs and a recording engine.
#include "localservice/calltime/CallTimeRoutes.h"
#include "localservice/update/UpdateRoutes.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/DelayScheduler.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Toast.h"
#include "platform/ui/UrlOpener.h"
#include "platform/ui/Window.h"
#include "screens/more/MoreViewController.h"
#include "services/db/BrevinDAO.h"
#include "services/state/GlobalVar.h"
#include "program/assembly/MainTabsAssembly.h"
#include "program/assembly/MainTabsParts.h"
#include "shell/call/CallViewController.h"
#include "shell/engineport/CallEngine.h"

#include "tests/support/BusinessServerPlace.h"
#include "tests/support/ProcessAddress.h"
#include "tests/support/TestServiceContext.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

class MorePlace : public BusinessServerPlace {
public:
    MorePlace() : address(processLoopbackAddress()) {
        // Every server address of the bundle on this process's own loopback
        // address: no request of the screens can reach another test's server.
        bundle.replaceInConfiguration("127.0.0.1", QByteArray::fromStdString(address));
        routeBusiness();
        localservice::installUpdateRoutes(service, deployment);
        EXPECT_TRUE(startBusiness(address, 0));
        bundle.setSoft("soft-update-url", base() + "/update/check.php");
        auto& defaults = platform::UserDefaults::standard();
        defaults.setString("LOGIN_USER_KEY", "13800138000");
        defaults.setString("LOGIN_USER_NUMBER", "8001");
        CallEngine engine;
        engine.stopPjsua = [this] {
            ++engineStops;
            return 0;
        };
        // The tab and the screens it opens still read the process's store.
        parts = std::make_unique<MainTabsParts>(services.context(), engine, BrevinDAO::sharedInstance());
        MainTabsAssembly::installMoreTab(*parts);
    }

    ~MorePlace() {
        for (auto* alert : platform::ui::AlertView::visibleAlerts()) delete alert;
        window.setRootViewController(nullptr);
        service.stop();  // before the last pass of the event loop
        waitFor([] { return true; });
    }

    // The tab as the main tab screen shows it; built after the defaults are set.
    MoreViewController* open() {
        more = parts->makeMoreTab();
        nav = new platform::ui::NavigationController(more);
        tabs = new platform::ui::TabBarController;
        tabs->setViewControllers({nav});
        window.setRootViewController(tabs);
        window.makeKeyAndVisible();
        waitFor([] { return true; });
        return more;
    }

    // Taps the row with the given title; false when the menu has none.
    bool tap(const QString& title) {
        const auto& rows = more->rows();
        for (int s = 0; s < rows.size(); ++s)
            for (int r = 0; r < rows[s].size(); ++r)
                if (rows[s][r] == title) {
                    more->didSelectRow(s, r);
                    return true;
                }
        return false;
    }

    platform::ui::AlertView* lastAlert() const {
        const auto alerts = platform::ui::AlertView::visibleAlerts();
        return alerts.isEmpty() ? nullptr : alerts.last();
    }

    // Until every request of the tab has been answered.
    bool settle() {
        return waitFor([this] { return !more->hasPendingRequests(); });
    }

    std::string address;
    TestServiceContext services{bundle.bundleDir(), &platform::UserDefaults::standard()};
    std::unique_ptr<MainTabsParts> parts;
    localservice::HttpServer& service = business;
    platform::ui::ScopedManualScheduler clock;
    platform::ui::ScopedHandOffRecorder handOffs;
    platform::ui::Window window;
    MoreViewController* more = nullptr;
    platform::ui::NavigationController* nav = nullptr;
    platform::ui::TabBarController* tabs = nullptr;
    int engineStops = 0;
};
