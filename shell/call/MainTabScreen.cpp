#include "shell/call/MainTabScreen.h"

#include "platform/ui/Window.h"
#include "services/db/BrevinDAO.h"

namespace {
std::function<platform::ui::ViewControllerBase*()>& provider() {
    static std::function<platform::ui::ViewControllerBase*()> p;
    return p;
}
std::function<void()>& indexUpdate() {
    static std::function<void()> u;
    return u;
}
}  // namespace

platform::ui::ViewControllerBase* MainTabScreen::current() {
    if (provider())
        if (auto* screen = provider()()) return screen;
    auto* window = platform::ui::Window::keyWindow();
    return window ? window->rootViewController() : nullptr;
}

void MainTabScreen::initBrevinData() {
    if (indexUpdate())
        indexUpdate()();
    else
        BrevinDAO::sharedInstance().initBrevinData(nullptr);
}

void MainTabScreen::setProvider(std::function<platform::ui::ViewControllerBase*()> p) {
    provider() = std::move(p);
}

void MainTabScreen::setIndexUpdate(std::function<void()> update) {
    indexUpdate() = std::move(update);
}
