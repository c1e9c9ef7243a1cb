#pragma once
#include "localservice/account/AccountRoutes.h"
#include "localservice/business/BusinessRoutes.h"
#include "localservice/http/HttpServer.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SmsHandOff.h"
#include "platform/ui/Toast.h"
#include "platform/ui/Window.h"
#include "services/state/GlobalVar.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "tests/support/TestBundle.h"
#include "tests/support/WaitFor.h"

// A copy of the bundle, the business server on loopback with the account
// scripts, a window with a navigation stack and a recording SMS sender.
class InfoPlace {
public:
    InfoPlace() {
        bundle.install();
        deployment = localservice::Deployment::load(bundle.bundleDir().toStdString());
        localservice::installBusinessRoutes(business, deployment, accounts);
        localservice::installAccountRoutes(business, deployment, accounts);
        EXPECT_TRUE(business.start("127.0.0.1", 0));
        services::GlobalVar::sharedInstance().setRequestIp(QString::fromStdString(business.baseUrl()) +
                                                           QStringLiteral("/api/user2.0"));
        platform::ui::Toast::clearShownTexts();
        window.resize(320, 480);
        window.makeKeyAndVisible();
    }
    ~InfoPlace() {
        closeAlerts();
        business.stop();
    }

    // Puts the screen on a navigation stack in the window, as the More tab does.
    void push(platform::ui::ViewControllerBase* screen) {
        nav = new platform::ui::NavigationController(screen);
        window.setRootViewController(nav);
        settle();
    }

    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    static QStringList alertMessages() {
        QStringList messages;
        for (auto* alert : platform::ui::AlertView::visibleAlerts())
            messages.append(alert->title() + "/" + alert->message());
        return messages;
    }
    static void closeAlerts() {
        for (auto* alert : platform::ui::AlertView::visibleAlerts()) alert->clickButtonAtIndex(0);
        settle();
    }

    static std::string path(const char* script) {
        return std::string(localservice::kBusinessBasePath) + "/" + script;
    }

    TestBundle bundle;
    localservice::Deployment deployment;
    std::shared_ptr<localservice::AccountBook> accounts = std::make_shared<localservice::AccountBook>();
    localservice::HttpServer business{"business"};
    platform::ui::Window window;
    platform::ui::NavigationController* nav = nullptr;
    platform::ui::ScopedSmsRecorder sms;
};
