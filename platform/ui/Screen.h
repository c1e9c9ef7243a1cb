#pragma once

namespace platform::ui {

// The screens are laid out for a phone 320 points wide and 480 high; one
// point is one pixel here.
struct Screen {
    static constexpr int width = 320;
    static constexpr int height = 480;
    static constexpr int navigationBarHeight = 44;
    static constexpr int tabBarHeight = 49;
};

}  // namespace platform::ui
