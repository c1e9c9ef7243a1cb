#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace platform::ui {
class ViewControllerBase;
}

// The screens the More tab opens: the settings and account screens its rows
// push (made by whoever builds the tab, as they live outside its layer),
// the information page and the QR card.
class MoreScreens {
public:
    enum Screen { PasswordChange, AreaCode, DialSettings, CallHistory };
    using Maker = std::function<platform::ui::ViewControllerBase*(Screen)>;

    explicit MoreScreens(Maker maker = {}) : maker_(std::move(maker)) {}

    // Null when no maker was given.
    platform::ui::ViewControllerBase* make(Screen screen) const { return maker_ ? maker_(screen) : nullptr; }
    // The read-only page of an information reply; with the invitation
    // button for the invitation page.
    static platform::ui::ViewControllerBase* makeInformationPage(const QString& content, bool showInvitation);
    // The QR card over the given view.
    static QWidget* makeQrCard(QWidget* parent);

private:
    Maker maker_;
};
