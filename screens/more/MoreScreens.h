#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace platform::ui {
class ViewControllerBase;
}

// What the More tab opens and asks of the rest of the application: the
// screens its rows push, the information page, the QR card, the engine stop
// and the binding screen of a log-out. The application's assembly installs
// the parts that live outside the tab's layer.
class MoreScreens {
public:
    enum Screen { PasswordChange, AreaCode, DialSettings, CallHistory };

    struct Hooks {
        std::function<platform::ui::ViewControllerBase*(Screen)> make;
        // Stops the engine when the main tab screen fetched a SIP account.
        std::function<void()> stopEngineWhenAccountFetched;
        // Makes the binding screen the window's root.
        std::function<void()> showBindingScreen;
    };
    static void install(Hooks hooks);

    // Null when no maker is installed for the screen.
    static platform::ui::ViewControllerBase* make(Screen screen);
    // The read-only page of an information reply; with the invitation
    // button for the invitation page.
    static platform::ui::ViewControllerBase* makeInformationPage(const QString& content, bool showInvitation);
    // The menu offers the QR card when "qrCodeStr" holds at least four characters.
    static bool hasQrCard();
    // The QR card over the given view, or null when there is nothing to show.
    static QWidget* makeQrCard(QWidget* parent);

    static void stopEngineWhenAccountFetched();
    static void showBindingScreen();
};
