/*
 * Builds and keeps what the main tabs share: the call presenter, the calling entry made from the
 * settings, database, presenter, a call screen opener and the pad display, and the upgrade alerts.
 * makeMainTabs and makeMoreTab assemble new screens from these on every call. The context and the
 * database are held by reference, so both must outlive this object.
 */
#include "program/assembly/MainTabsParts.h"

#include "platform/core/NotificationCenter.h"
#include "platform/core/Paths.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/DelayScheduler.h"
#include "platform/core/UserDefaults.h"
#include "shell/engineport/CallEngine.h"
#include "screens/more/MoreViewController.h"
#include "screens/upgrade/UpgradeAlerts.h"
#include "services/db/BrevinDAO.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/GlobalVar.h"
#include "services/state/ServiceContext.h"
#include "shell/account/ModiPwdViewController.h"
#include "shell/call/CallScreenOpener.h"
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

// Members are initialized in declaration order, which puts engine_ and presenter_ ahead of
// calling_, the member that uses them; reordering them in the header would hand Common an unset
// presenter.
MainTabsParts::MainTabsParts(const services::ServiceContext& context, CallEngine engine, BrevinDAO& dao)
    : context_(context),
      engine_(std::move(engine)),
      dao_(dao),
      presenter_(std::make_unique<ScreenCallPresenter>()),
      calling_(std::make_unique<Common>(Common::Uses{
          context.settings(), dao, *presenter_,
          CallScreenOpener({engine_, context, platform::ui::DelayScheduler::current(),
                            platform::NotificationCenter::defaultCenter(), platform::ui::AppLifecycle::instance()}),
          &PadDisplay::shared})),
      upgradeAlerts_(std::make_unique<UpgradeAlerts>([]() -> QWidget* {
          // Looked up each time the alert is shown, so it goes over whichever main screen exists
          // then, or has no parent when none does.
          ViewController* main = ViewController::sharedInstance();
          return main ? main->view() : nullptr;
      })) {}

MainTabsParts::~MainTabsParts() = default;

std::function<std::optional<QList<Contact>>(const QString& text)> MainTabsParts::contactSearch() const {
    // Captures the database by reference, so the returned function must not outlive these parts.
    return [&dao = dao_](const QString& text) { return dao.loadContactByCode(text, false); };
}

ViewController* MainTabsParts::makeMainTabs() {
    auto startup = std::make_unique<MainTabsStartup>(
        MainTabsStartup::Uses{context_, engine_, firstStart_,
                              [] { return services::GlobalVar::sharedInstance().isPjsuaRestart(); }, *upgradeAlerts_});
    const QString file = QString::fromLatin1(keys::files::MainDb);
    // The database is named by the same file under two roots, GlobalVar's file path and the bundle
    // directory, and is then moved into the contact index.
    EditableDatabase database(services::GlobalVar::getFilePath(file), QDir(platform::Paths::bundleDir()).filePath(file),
                              context_);
    auto index = std::make_unique<FirstUseIndex>(std::move(database), dao_);
    // The new screen gets its own startup and index, but only a pointer to the shared calling
    // entry, which these parts keep owning.
    return new ViewController(std::move(startup), std::move(index), calling_.get());
}

MoreViewController* MainTabsParts::makeMoreTab() {
    MoreScreens screens([this](MoreScreens::Screen screen) -> platform::ui::ViewControllerBase* {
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
        // Reached only for a value outside the four listed screens.
        return nullptr;
    });
    auto& settings = context_.settings();
    // The More tab is the one place that stops the engine, and only when an
    // account was fetched for it.
    AccountLogout logout({[engine = engine_] {
                              ViewController* main = ViewController::sharedInstance();
                              if (!main || main->sipphone().isEmpty()) return;
                              // Stops through the lambda's own copy of the engine port, captured
                              // by value.
                              engine.stopPjsua();
                          },
                          settings,
                          [] {
                              // The application's log-out is skipped when no shared delegate
                              // exists.
                              if (AppDelegate* app = AppDelegate::shared()) app->logout();
                          }});
    return new MoreViewController(context_, std::move(screens), std::move(logout), ServiceLinks(settings));
}
