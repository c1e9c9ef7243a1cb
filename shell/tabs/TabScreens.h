#pragma once
#include <QString>
#include <functional>

namespace platform::ui {
class ViewControllerBase;
}

// The screens of the main tab bar. The main tab screen places them (dial
// pad first, contacts at 1, the VIP web tab at 2 when "vipName" is set,
// recharge after it, More last); the areas that build them register a
// maker here. A tab whose maker is not registered shows a plain page with
// its title until its screen exists.
class TabScreens {
public:
    enum class Tab { DialPad, Contacts, VipWeb, Recharge, More };
    using Maker = std::function<platform::ui::ViewControllerBase*()>;

    static void registerMaker(Tab tab, Maker maker);
    static void clearMakers();

    // What the main tab screen asks of a tab's visible screen: refresh the
    // call history it shows, show or hide the dial pad's keys. Each answers
    // false when the screen has no such operation.
    using ScreenAction = std::function<bool(platform::ui::ViewControllerBase* visible)>;
    static void setReloadCallRecords(ScreenAction action);
    static void setShowKeyboard(ScreenAction action);
    static bool reloadCallRecords(platform::ui::ViewControllerBase* visible);
    static bool showKeyboard(platform::ui::ViewControllerBase* visible);
    // The registered screen, or the plain page (title, picture name).
    static platform::ui::ViewControllerBase* make(Tab tab, const QString& title, const QString& image);
};
