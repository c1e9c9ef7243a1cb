#include "platform/ui/ApplicationFont.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

namespace platform::ui {

namespace {

constexpr char32_t kGrinningFace = 0x1F600;
constexpr int kBoldWeightClass = 600;

// The face a text of this font is drawn in for its first character.
QRawFont faceDrawing(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const auto runs = layout.glyphRuns();
    return runs.isEmpty() ? QRawFont() : runs.first().rawFont();
}

// The weight class the face itself declares (OS/2 usWeightClass): a regular
// face the renderer thickens for bold still says 400.
int declaredWeight(const QRawFont& face) {
    const QByteArray os2 = face.fontTable("OS/2");
    if (os2.size() < 6) return 0;
    return (static_cast<unsigned char>(os2[4]) << 8) | static_cast<unsigned char>(os2[5]);
}

bool hasNoEmoji(const QString& family) {
    const QRawFont raw = QRawFont::fromFont(QFont(family));
    return raw.isValid() && raw.familyName() == family && !raw.supportsCharacter(kGrinningFace);
}

bool drawsLatinInRealBold(const QString& family) {
    if (family.isEmpty() || !QFontDatabase::hasFamily(family) || !hasNoEmoji(family)) return false;
    QFont bold(family);
    bold.setBold(true);
    const QRawFont face = QRawFont::fromFont(bold);
    return face.familyName() == family && face.supportsCharacter(QLatin1Char('A')) &&
           face.supportsCharacter(QLatin1Char('0')) && declaredWeight(face) >= kBoldWeightClass;
}

// The desktop's own Latin family when it fits, else the one made for it.
QString latinFamily(const QFont& current) {
    const QString desktop = faceDrawing(QStringLiteral("A"), current).familyName();
    if (drawsLatinInRealBold(desktop)) return desktop;
    const QString fallback = QString::fromLatin1(ApplicationFont::kLatinFamily);
    return drawsLatinInRealBold(fallback) ? fallback : QString();
}

}  // namespace

QStringList ApplicationFont::families() {
    const QString emoji = QString::fromLatin1(kColourEmojiFamily);
    if (!QFontDatabase::hasFamily(emoji)) return {};
    const QFont current = QApplication::font();
    const QString latin = latinFamily(current);
    if (latin.isEmpty()) return {};
    QStringList families{latin};
    const QString chinese = faceDrawing(QStringLiteral("中文"), current).familyName();
    if (!chinese.isEmpty() && chinese != emoji && hasNoEmoji(chinese) && !families.contains(chinese))
        families << chinese;
    families << emoji;
    for (const QString& family : current.families())
        if (!families.contains(family)) families << family;
    return families;
}

bool ApplicationFont::install() {
    const QStringList chosen = families();
    if (chosen.isEmpty()) return false;
    QFont font = QApplication::font();
    font.setFamilies(chosen);
    QApplication::setFont(font);
    return true;
}

}  // namespace platform::ui
