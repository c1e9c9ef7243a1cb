#include "program/assembly/MainTabsParts.h"

#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "shell/engineport/CallEngine.h"
#include "screens/more/MoreViewController.h"
#include "screens/upgrade/UpgradeAlerts.h"
#include "services/db/BrevinDAO.h"
#include "services/state/Clock.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/GlobalVar.h"
#include "shell/account/ModiPwdViewController.h"
#include "shell/call/CallViewController.h"
#include "shell/call/Common.h"
#include "shell/call/PadDisplay.h"
#include "shell/call/ScreenCallPresenter.h"
#include "shell/app/AppDelegate.h"
#include "shell/history/CallRecordViewController.h"
#include "shell/settings/DialSettingViewController.h"
#include "shell/settings/LocalDisNumSetViewController.h"
#include "shell/tabs/FirstEngineStart.h"
#include "shell/tabs/ViewController.h"

#include <QDir>

const Common& MainTabsParts::calling() {
    static ScreenCallPresenter presenter;
    static const Common common({platform::UserDefaults::standard(), BrevinDAO::sharedInstance(), presenter,
                                &CallViewController::callWithNumber, &PadDisplay::shared});
    return common;
}

ViewController* MainTabsParts::makeMainTabs() {
    // The first complete account of the process starts the engine.
    static FirstEngineStart firstStart;
    auto& settings = platform::UserDefaults::standard();
    // The start's upgrade question goes over the main tab screen of the
    // time; never freed, as nothing may be left to close after the
    // application is gone.
    static auto* upgradeAlerts = new UpgradeAlerts([]() -> QWidget* {
        ViewController* main = ViewController::sharedInstance();
        return main ? main->view() : nullptr;
    });
    auto startup = std::make_unique<MainTabsStartup>(
        MainTabsStartup::Uses{settings, services::GlobalVar::sharedInstance(), CallEngine::current(), firstStart,
                              &services::Clock::now, *upgradeAlerts});
    const QString file = QString::fromLatin1(keys::files::MainDb);
    EditableDatabase database(services::GlobalVar::getFilePath(file),
                              QDir(platform::Paths::bundleDir()).filePath(file));
    auto index = std::make_unique<FirstUseIndex>(std::move(database), BrevinDAO::sharedInstance());
    return new ViewController(std::move(startup), std::move(index), &calling());
}

MoreViewController* MainTabsParts::makeMoreTab() {
    MoreScreens screens([](MoreScreens::Screen screen) -> platform::ui::ViewControllerBase* {
        switch (screen) {
        case MoreScreens::PasswordChange:
            return new ModiPwdViewController;
        case MoreScreens::AreaCode:
            return new LocalDisNumSetViewController;
        case MoreScreens::DialSettings:
            return new DialSettingViewController;
        case MoreScreens::CallHistory:
            return new CallRecordViewController(calling());
        }
        return nullptr;
    });
    auto& settings = platform::UserDefaults::standard();
    // The More tab is the one place that stops the engine, and only when an
    // account was fetched for it.
    AccountLogout logout({[] {
                              ViewController* main = ViewController::sharedInstance();
                              if (!main || main->sipphone().isEmpty()) return;
                              CallEngine::current().stopPjsua();
                          },
                          settings,
                          [] {
                              if (AppDelegate* app = AppDelegate::shared()) app->logout();
                          }});
    return new MoreViewController(std::move(screens), std::move(logout), ServiceLinks(settings));
}
