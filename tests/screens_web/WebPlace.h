#pragma once
// The web screens' world: a temporary bundle and data folder, the demo web
// site on a loopback port of its own, and a window to show a screen in.
#include "localservice/http/HttpServer.h"
#include "localservice/web/WebSiteRoutes.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Toast.h"
#include "platform/ui/Window.h"
#include "services/state/GlobalVar.h"

#include "tests/support/TestBundle.h"
#include "tests/support/WaitFor.h"

#include <QTcpServer>
#include <gtest/gtest.h>

class WebPlace {
public:
    WebPlace() {
        bundle.install();
        localservice::installWebSiteRoutes(site, localservice::Deployment::load(bundle.bundleDir().toStdString()));
        EXPECT_TRUE(site.start("127.0.0.1", 0));
        platform::ui::Toast::clearShownTexts();
        services::GlobalVar::sharedInstance().setLatitude(0);
        services::GlobalVar::sharedInstance().setLonggitude(0);
        window.makeKeyAndVisible();
    }
    ~WebPlace() {
        window.setRootViewController(nullptr);
        waitFor([] { return false; }, 50);
        site.stop();
    }

    QString address(const QString& path) const { return QString::fromStdString(site.baseUrl()) + path; }

    // A loopback port nobody listens on: connections to it are refused.
    static QString closedAddress(const QString& path) {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
    }

    // Shows the screen as the root of a navigation stack in the window.
    platform::ui::NavigationController* show(platform::ui::ViewControllerBase* screen) {
        auto* nav = new platform::ui::NavigationController(screen);
        window.setRootViewController(nav);
        return nav;
    }

    size_t requestsTo(const std::string& path) const { return site.requestsTo(path).size(); }

    TestBundle bundle;
    localservice::HttpServer site{"web"};
    platform::ui::Window window;
};
