#pragma once
#include <functional>

namespace platform::ui {
class ViewControllerBase;
}

// How the calling screens reach the main tab screen without depending on
// it: the screen that presents the in-call screen and holds the call bar,
// and its index update. The main tab screen installs itself; until then
// the key window's root screen stands in and the index update goes
// straight to the database.
class MainTabScreen {
public:
    static platform::ui::ViewControllerBase* current();
    static void initBrevinData();

    static void setProvider(std::function<platform::ui::ViewControllerBase*()> provider);
    static void setIndexUpdate(std::function<void()> update);
};
