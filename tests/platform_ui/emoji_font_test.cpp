#include "platform/ui/ApplicationFont.h"
#include "platform/ui/Label.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QImage>
#include <QTextLayout>
#include <gtest/gtest.h>

using platform::ui::ApplicationFont;

namespace {

// Pixels of a clearly coloured hue: an emoji in black and white has none.
int colouredPixels(const QImage& picture) {
    int coloured = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            coloured += c.hsvSaturation() > 100 && c.value() > 80 ? 1 : 0;
        }
    return coloured;
}

// The families the characters of a text are drawn in, in order.
QStringList familiesDrawing(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun& run : layout.glyphRuns()) families << run.rawFont().familyName();
    return families;
}

// Restores the application font after the test.
struct KeptFont {
    QFont font = QApplication::font();
    ~KeptFont() { QApplication::setFont(font); }
};

}  // namespace

// "😀" in a contact's name draws in colour with the application's font,
// while the name's letters and digits keep a text family.
TEST(ApplicationFontTest, AnEmojiInANameDrawsInColour) {
    ASSERT_TRUE(QFontDatabase::hasFamily(ApplicationFont::kColourEmojiFamily))
        << "the colour emoji font (fonts-noto-color-emoji) is not installed";
    KeptFont kept;
    ASSERT_TRUE(ApplicationFont::preferColourEmoji());
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    platform::ui::Label name(QStringLiteral("张三") + emoji + QStringLiteral(" Li 138"));
    QFont font = name.font();
    font.setPixelSize(24);
    name.setFont(font);
    name.setStyleSheet("background: white; color: black;");
    name.resize(260, 40);
    const QImage picture = name.grab().toImage();
    const QString folder = qEnvironmentVariable("PHONE_SHOTS_DIR", QDir::temp().filePath("phone-shots"));
    QDir().mkpath(folder);
    EXPECT_TRUE(picture.save(QDir(folder).filePath("emoji-in-a-name.png")));
    EXPECT_GT(colouredPixels(picture), 50);

    // Only the emoji comes from the colour font.
    const QStringList emojiOnly = familiesDrawing(emoji, name.font());
    EXPECT_EQ(emojiOnly, QStringList{ApplicationFont::kColourEmojiFamily});
    for (const QString& text : {QStringLiteral("张三"), QStringLiteral("Li 138"), QStringLiteral("#*0")}) {
        const QStringList families = familiesDrawing(text, name.font());
        EXPECT_FALSE(families.contains(ApplicationFont::kColourEmojiFamily)) << text.toStdString();
    }
}
