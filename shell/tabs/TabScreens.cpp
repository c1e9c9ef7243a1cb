/*
 * Keeps one process-wide table of tab makers and two screen actions, each in a function-local
 * static created on first use, so areas can register at any time. make() prefers a registered
 * maker and falls back to a titled placeholder page. It then fills in the tab item's title and
 * picture when the screen left them empty, or resolves a picture given as a bare resource name.
 */
#include "shell/tabs/TabScreens.h"

#include "platform/core/Paths.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewControllerBase.h"

#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QVBoxLayout>

namespace {
QMap<TabScreens::Tab, TabScreens::Maker>& makers() {
    static QMap<TabScreens::Tab, TabScreens::Maker> registered;
    return registered;
}

TabScreens::ScreenAction& reloadAction() {
    static TabScreens::ScreenAction action;
    return action;
}

TabScreens::ScreenAction& keyboardAction() {
    static TabScreens::ScreenAction action;
    return action;
}

// Until the tab's own screen exists.
class PlainTabPage : public platform::ui::ViewControllerBase {
public:
    explicit PlainTabPage(const QString& title) { setTitle(title); }

protected:
    void viewDidLoad() override {
        auto* label = new platform::ui::Label(title(), view());
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet("font-size: 18px; color: #8e8e93;");
        auto* layout = new QVBoxLayout(view());
        layout->addWidget(label);
    }
};
}  // namespace

void TabScreens::registerMaker(Tab tab, Maker maker) {
    makers().insert(tab, std::move(maker));
}

void TabScreens::clearMakers() {
    makers().clear();
}

platform::ui::ViewControllerBase* TabScreens::make(Tab tab, const QString& title, const QString& image) {
    platform::ui::ViewControllerBase* screen = nullptr;
    // A maker that is registered but empty, or that returns null, also falls back to the plain
    // page.
    if (const auto it = makers().constFind(tab); it != makers().constEnd() && *it) screen = (*it)();
    if (!screen) screen = new PlainTabPage(title);
    if (screen->tabBarItem().title.isEmpty()) screen->tabBarItem().title = title;
    // A screen may name its picture by its bundle name alone.
    QString& picture = screen->tabBarItem().imagePath;
    // A picture that is not an existing file is treated as a resource name and looked up as a png
    // through Paths.
    if (!picture.isEmpty() && !QFileInfo::exists(picture))
        picture = platform::Paths::pathForResource(picture, QStringLiteral("png"));
    // The caller's image is used only when the picture is still empty at this point.
    if (picture.isEmpty()) picture = platform::Paths::pathForResource(image, QStringLiteral("png"));
    return screen;
}

void TabScreens::setReloadCallRecords(ScreenAction action) {
    reloadAction() = std::move(action);
}

void TabScreens::setShowKeyboard(ScreenAction action) {
    keyboardAction() = std::move(action);
}

bool TabScreens::reloadCallRecords(platform::ui::ViewControllerBase* visible) {
    // Answers false when the screen is null or no action is set, so the caller can try another
    // way.
    return visible && reloadAction() && reloadAction()(visible);
}

bool TabScreens::showKeyboard(platform::ui::ViewControllerBase* visible) {
    return visible && keyboardAction() && keyboardAction()(visible);
}
