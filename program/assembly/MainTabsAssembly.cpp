/*
 * Fills the static hooks of TabScreens, DialPadBanner and MainTabScreen with makers and callbacks
 * that build each tab's screen from the shared parts and reach back into the concrete screens. The
 * makers capture parts by reference, so parts must outlive every screen they make; the reload and
 * keyboard hooks downcast the visible screen with qobject_cast and report whether it was one they
 * handle.
 */
#include "program/assembly/MainTabsAssembly.h"

#include "program/assembly/MainTabsParts.h"

#include "screens/more/MoreViewController.h"
#include "screens/recharge/DisPayViewController.h"
#include "screens/web/BaifangViewController.h"
#include "screens/web/VisitWebViewController.h"
#include "shell/call/MainTabScreen.h"
#include "shell/contacts/AddressBookViewController.h"
#include "shell/dialpad/DialPadBanner.h"
#include "shell/dialpad/KeyboardViewController.h"
#include "shell/history/CallRecordListViewController.h"
#include "shell/history/CallRecordViewController.h"
#include "shell/tabs/TabScreens.h"
#include "shell/tabs/ViewController.h"

void MainTabsAssembly::install(MainTabsParts& parts) {
    TabScreens::registerMaker(TabScreens::Tab::DialPad, [&parts] {
        return new KeyboardViewController(parts.context(), parts.calling(), parts.contactSearch());
    });
    TabScreens::registerMaker(TabScreens::Tab::Contacts,
                              [&parts] { return new AddressBookViewController(parts.calling()); });
    TabScreens::registerMaker(TabScreens::Tab::Recharge,
                              [&parts] { return new DisPayViewController(parts.context()); });
    // The VIP web tab and the banner's link screens need nothing from the parts, so their makers
    // capture nothing.
    TabScreens::registerMaker(TabScreens::Tab::VipWeb, [] { return new VisitWebViewController; });
    DialPadBanner::setLinkScreenMaker([](const QString& link) { return new BaifangViewController(link); });
    installMoreTab(parts);
    // The three screens that list call records are tried in turn; false tells the caller the
    // visible screen is none of them.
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
        // Returns whether the visible screen was the dial pad, the only screen this hook tells to
        // show its keyboard.
        return pad != nullptr;
    });
    MainTabScreen::setProvider([]() -> platform::ui::ViewControllerBase* { return ViewController::sharedInstance(); });
    MainTabScreen::setIndexUpdate([] {
        // Does nothing while no shared main screen exists.
        if (ViewController* main = ViewController::sharedInstance()) main->initBrevinData();
    });
}

void MainTabsAssembly::installMoreTab(MainTabsParts& parts) {
    // Callable on its own as well as from install; like the other makers, it captures parts by
    // reference.
    TabScreens::registerMaker(TabScreens::Tab::More, [&parts] { return parts.makeMoreTab(); });
}
