#include "program/assembly/MainTabsParts.h"

#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "shell/engineport/CallEngine.h"
#include "screens/more/MoreViewController.h"
#include "services/db/BrevinDAO.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/GlobalVar.h"
#include "services/state/ServiceContext.h"
#include "shell/account/ModiPwdViewController.h"
#include "shell/app/AppDelegate.h"
#include "shell/history/CallRecordViewController.h"
#include "shell/settings/DialSettingViewController.h"
#include "shell/settings/LocalDisNumSetViewController.h"
#include "shell/tabs/FirstEngineStart.h"
#include "shell/tabs/ViewController.h"

#include <QDir>

MainTabsParts::MainTabsParts(const services::ServiceContext& context, CallEngine engine, BrevinDAO& dao)
    : context_(context), engine_(std::move(engine)), dao_(dao) {}

ViewController* MainTabsParts::makeMainTabs() {
    auto startup = std::make_unique<MainTabsStartup>(MainTabsStartup::Uses{
        context_, engine_, firstStart_, [] { return services::GlobalVar::sharedInstance().isPjsuaRestart(); }});
    const QString file = QString::fromLatin1(keys::files::MainDb);
    EditableDatabase database(services::GlobalVar::getFilePath(file), QDir(platform::Paths::bundleDir()).filePath(file),
                              context_);
    auto index = std::make_unique<FirstUseIndex>(std::move(database), dao_);
    return new ViewController(std::move(startup), std::move(index));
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
            return new CallRecordViewController;
        }
        return nullptr;
    });
    auto& settings = context_.settings();
    // The More tab is the one place that stops the engine, and only when an
    // account was fetched for it.
    AccountLogout logout({[engine = engine_] {
                              ViewController* main = ViewController::sharedInstance();
                              if (!main || main->sipphone().isEmpty()) return;
                              engine.stopPjsua();
                          },
                          settings,
                          [] {
                              if (AppDelegate* app = AppDelegate::shared()) app->logout();
                          }});
    return new MoreViewController(std::move(screens), std::move(logout), ServiceLinks(settings));
}
