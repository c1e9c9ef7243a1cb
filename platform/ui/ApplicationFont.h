#pragma once
#include <QStringList>

namespace platform::ui {

// The application's font, so that emoji draw in colour. Qt draws each
// character in the first family of the font that has a glyph for it, and
// falls back to other fonts only when none has; the desktop's sans-serif
// family here (DejaVu Sans) has black-and-white glyphs for many emoji, so
// the colour emoji font was never asked. The application font therefore
// starts with the family the application already draws Chinese text in,
// when that family has Latin letters and no emoji, then the colour emoji
// family, then the families it had.
class ApplicationFont {
public:
    static constexpr const char* kColourEmojiFamily = "Noto Color Emoji";

    // Sets the families on the application font (after the application
    // object exists); false, and nothing changed, when no colour emoji font
    // is installed or no family fits before it.
    static bool preferColourEmoji();
    // The families preferColourEmoji() would give the application font.
    static QStringList familiesWithColourEmoji();
};

}  // namespace platform::ui
