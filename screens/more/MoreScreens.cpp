#include "screens/more/MoreScreens.h"

#include "platform/core/UserDefaults.h"
#include "screens/info/WebView_ViewController.h"
#include "screens/views/QrCodeView.h"
#include "services/state/DefaultsKeys.h"

#include <QRect>

namespace {
MoreScreens::Hooks& hooks() {
    static MoreScreens::Hooks installed;
    return installed;
}
}  // namespace

void MoreScreens::install(Hooks hooks_) {
    hooks() = std::move(hooks_);
}

platform::ui::ViewControllerBase* MoreScreens::make(Screen screen) {
    return hooks().make ? hooks().make(screen) : nullptr;
}

platform::ui::ViewControllerBase* MoreScreens::makeInformationPage(const QString& content, bool showInvitation) {
    auto* page = new WebView_ViewController;
    page->setContent(content);
    page->setShowTuiJian_Btn(showInvitation);
    return page;
}

bool MoreScreens::hasQrCard() {
    const auto text = platform::UserDefaults::standard().string(QString::fromLatin1(keys::QrCodeStr));
    return text.value_or(QString()).size() >= 4;
}

QWidget* MoreScreens::makeQrCard(QWidget* parent) {
    // The card fetches the picture of "qrCodeStr" itself.
    return new QrCodeView(parent ? parent->rect() : QRect(0, 0, 320, 480), parent);
}

void MoreScreens::stopEngineWhenAccountFetched() {
    if (hooks().stopEngineWhenAccountFetched) hooks().stopEngineWhenAccountFetched();
}

void MoreScreens::showBindingScreen() {
    if (hooks().showBindingScreen) hooks().showBindingScreen();
}
