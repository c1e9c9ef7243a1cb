#include "program/assembly/MainTabsAssembly.h"

#include "screens/recharge/DisPayViewController.h"
#include "screens/web/BaifangViewController.h"
#include "screens/web/VisitWebViewController.h"
#include "screens/more/MoreScreens.h"
#include "screens/more/MoreViewController.h"
#include "shell/account/ModiPwdViewController.h"
#include "shell/app/AppDelegate.h"
#include "shell/call/MainTabScreen.h"
#include "shell/engineport/CallEngine.h"
#include "shell/contacts/AddressBookViewController.h"
#include "shell/dialpad/DialPadBanner.h"
#include "shell/dialpad/KeyboardViewController.h"
#include "shell/history/CallRecordListViewController.h"
#include "shell/history/CallRecordViewController.h"
#include "shell/settings/DialSettingViewController.h"
#include "shell/settings/LocalDisNumSetViewController.h"
#include "shell/tabs/TabScreens.h"
#include "shell/tabs/ViewController.h"

void MainTabsAssembly::install() {
    TabScreens::registerMaker(TabScreens::Tab::DialPad, [] { return new KeyboardViewController; });
    TabScreens::registerMaker(TabScreens::Tab::Contacts, [] { return new AddressBookViewController; });
    TabScreens::registerMaker(TabScreens::Tab::Recharge, [] { return new DisPayViewController; });
    TabScreens::registerMaker(TabScreens::Tab::VipWeb, [] { return new VisitWebViewController; });
    DialPadBanner::setLinkScreenMaker([](const QString& link) { return new BaifangViewController(link); });
    installMoreTab();
    TabScreens::setReloadCallRecords([](platform::ui::ViewControllerBase* visible) {
        if (auto* pad = qobject_cast<KeyboardViewController*>(visible)) {
            pad->reloadCallRecords();
            return true;
        }
        if (auto* history = qobject_cast<CallRecordViewController*>(visible)) {
            history->reloadCallRecords();
            return true;
        }
        if (auto* oneNumber = qobject_cast<CallRecordListViewController*>(visible)) {
            oneNumber->reloadCallRecords();
            return true;
        }
        return false;
    });
    TabScreens::setShowKeyboard([](platform::ui::ViewControllerBase* visible) {
        auto* pad = qobject_cast<KeyboardViewController*>(visible);
        if (pad) pad->showKeyboard();
        return pad != nullptr;
    });
    MainTabScreen::setProvider([]() -> platform::ui::ViewControllerBase* { return ViewController::sharedInstance(); });
    MainTabScreen::setIndexUpdate([] {
        if (ViewController* main = ViewController::sharedInstance()) main->initBrevinData();
    });
}

void MainTabsAssembly::installMoreTab() {
    TabScreens::registerMaker(TabScreens::Tab::More, [] { return new MoreViewController; });
    MoreScreens::Hooks hooks;
    hooks.make = [](MoreScreens::Screen screen) -> platform::ui::ViewControllerBase* {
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
    };
    // The More tab is the one place that stops the engine, and only when an
    // account was fetched for it.
    hooks.stopEngineWhenAccountFetched = [] {
        ViewController* main = ViewController::sharedInstance();
        if (!main || main->sipphone().isEmpty()) return;
        const CallEngine engine = CallEngine::current();
        if (engine.stopPjsua) engine.stopPjsua();
    };
    hooks.showBindingScreen = [] {
        if (AppDelegate* app = AppDelegate::shared()) app->logout();
    };
    MoreScreens::install(std::move(hooks));
}
