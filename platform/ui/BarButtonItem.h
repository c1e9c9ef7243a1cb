#pragma once
#include <QString>
#include <functional>

namespace platform::ui {

// A button of the navigation bar: a title or a picture (bundle path) and the
// action run when it is tapped. An item without title and picture is absent.
struct BarButtonItem {
    QString title;
    QString imagePath;
    std::function<void()> action;
    // A disabled button is shown greyed and does not act.
    bool enabled = true;

    bool isEmpty() const { return title.isEmpty() && imagePath.isEmpty(); }
};

// What a screen shows in the navigation bar while it is on top.
struct NavigationItem {
    QString title;
    BarButtonItem left;
    BarButtonItem right;
    bool hidesBackButton = false;
};

// What a screen shows in the tab bar when it is a tab.
struct TabBarItem {
    QString title;
    QString imagePath;
    QString selectedImagePath;
};

}  // namespace platform::ui
