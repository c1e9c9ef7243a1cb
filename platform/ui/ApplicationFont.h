#pragma once
#include <QStringList>

namespace platform::ui {

// The application's font: Latin letters and digits in a family with a real
// bold face, Chinese in the family the desktop draws it in, emoji in colour.
// Qt draws each character in the first family of the font that has a glyph
// for it. The desktop's sans-serif family here (DejaVu Sans) has
// black-and-white glyphs for many emoji, so with it first the colour emoji
// font is never asked; the Chinese family (WenQuanYi Micro Hei) has no bold
// face and smaller Latin letters, so with it first bold figures draw as the
// regular face thickened. The colour emoji family cannot go first either: it
// has glyphs for the digits, "#", "*" and the space (the keycaps' bases).
// So the Latin family chosen is one with a real bold face and no emoji
// glyphs, drawn the same size as the desktop's, ahead of the Chinese family,
// then the colour emoji family, then the families the font had.
class ApplicationFont {
public:
    static constexpr const char* kColourEmojiFamily = "Noto Color Emoji";
    // DejaVu Sans's letters and digits (it is DejaVu's parent design, with
    // the same shapes and widths) without its black-and-white emoji.
    static constexpr const char* kLatinFamily = "Bitstream Vera Sans";

    // Sets the families on the application font (after the application
    // object exists); false, and nothing changed, when no colour emoji font
    // is installed or no Latin family with a real bold face and no emoji
    // fits before it (bold figures matter more than emoji in colour).
    static bool install();
    // The families install() would give the application font.
    static QStringList families();
};

}  // namespace platform::ui
