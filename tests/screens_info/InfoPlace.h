#pragma once
#include "localservice/account/AccountRoutes.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SmsHandOff.h"
#include "platform/ui/Toast.h"
#include "platform/ui/Window.h"
#include "services/state/GlobalVar.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "tests/support/BusinessServerPlace.h"
#include "tests/support/WaitFor.h"

// A copy of the bundle, the business server on loopback with the account
// scripts, a window with a navigation stack and a recording SMS sender.
class InfoPlace : public BusinessServerPlace {
public:
    InfoPlace() {
        routeBusiness();
        localservice::installAccountRoutes(business, deployment, accounts);
        EXPECT_TRUE(startBusiness());
        window.resize(320, 480);
        window.makeKeyAndVisible();
    }
    ~InfoPlace() { closeAlerts(); }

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

    platform::ui::Window window;
    platform::ui::NavigationController* nav = nullptr;
    platform::ui::ScopedSmsRecorder sms;
};
