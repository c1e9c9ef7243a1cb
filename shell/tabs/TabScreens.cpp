#include "shell/tabs/TabScreens.h"

#include "platform/core/Paths.h"
#include "platform/ui/ViewControllerBase.h"

#include <QLabel>
#include <QMap>
#include <QVBoxLayout>

namespace {
QMap<TabScreens::Tab, TabScreens::Maker>& makers() {
    static QMap<TabScreens::Tab, TabScreens::Maker> registered;
    return registered;
}

// Until the tab's own screen exists.
class PlainTabPage : public platform::ui::ViewControllerBase {
public:
    explicit PlainTabPage(const QString& title) { setTitle(title); }

protected:
    void viewDidLoad() override {
        auto* label = new QLabel(title(), view());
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
    if (const auto it = makers().constFind(tab); it != makers().constEnd() && *it) screen = (*it)();
    if (!screen) screen = new PlainTabPage(title);
    if (screen->tabBarItem().title.isEmpty()) screen->tabBarItem().title = title;
    if (screen->tabBarItem().imagePath.isEmpty())
        screen->tabBarItem().imagePath = platform::Paths::pathForResource(image, QStringLiteral("png"));
    return screen;
}
