#include "platform/ui/ApplicationFont.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

namespace platform::ui {

namespace {

constexpr char32_t kGrinningFace = 0x1F600;

// The family a text of this font is drawn in for its first character.
QString familyDrawing(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const auto runs = layout.glyphRuns();
    return runs.isEmpty() ? QString() : runs.first().rawFont().familyName();
}

bool drawsLatinAndNoEmoji(const QString& family) {
    const QRawFont raw = QRawFont::fromFont(QFont(family));
    return raw.isValid() && raw.supportsCharacter(QLatin1Char('A')) && raw.supportsCharacter(QLatin1Char('0')) &&
           !raw.supportsCharacter(kGrinningFace);
}

}  // namespace

QStringList ApplicationFont::familiesWithColourEmoji() {
    const QString emoji = QString::fromLatin1(kColourEmojiFamily);
    if (!QFontDatabase::hasFamily(emoji)) return {};
    const QFont current = QApplication::font();
    const QString chinese = familyDrawing(QStringLiteral("中文"), current);
    if (chinese.isEmpty() || chinese == emoji || !drawsLatinAndNoEmoji(chinese)) return {};
    QStringList families{chinese, emoji};
    for (const QString& family : current.families())
        if (!families.contains(family)) families << family;
    return families;
}

bool ApplicationFont::preferColourEmoji() {
    const QStringList families = familiesWithColourEmoji();
    if (families.isEmpty()) return false;
    QFont font = QApplication::font();
    font.setFamilies(families);
    QApplication::setFont(font);
    return true;
}

}  // namespace platform::ui
