#include "platform/ui/ApplicationFont.h"
#include "platform/ui/Label.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRawFont>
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

// The faces a text of this font is drawn in, in order.
QList<QRawFont> facesDrawing(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QList<QRawFont> faces;
    for (const QGlyphRun& run : layout.glyphRuns()) faces << run.rawFont();
    return faces;
}

// The weight class a face declares itself (OS/2 usWeightClass).
int declaredWeight(const QRawFont& face) {
    const QByteArray os2 = face.fontTable("OS/2");
    return os2.size() < 6 ? 0 : (static_cast<unsigned char>(os2[4]) << 8) | static_cast<unsigned char>(os2[5]);
}

// A label styled as the screens style their figures, drawn on white.
QImage drawn(platform::ui::Label& label, const QString& style) {
    label.setStyleSheet(QStringLiteral("background: white; color: black; ") + style);
    label.resize(280, 34);
    return label.grab().toImage();
}

int pixelsApart(const QImage& a, const QImage& b) {
    int apart = 0;
    for (int y = 0; y < qMin(a.height(), b.height()); ++y)
        for (int x = 0; x < qMin(a.width(), b.width()); ++x)
            apart += qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 64 ? 1 : 0;
    return apart;
}

int inkedPixels(const QImage& picture) {
    int inked = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) inked += qGray(picture.pixel(x, y)) < 128 ? 1 : 0;
    return inked;
}

QString shotsFolder() {
    const QString folder = qEnvironmentVariable("PHONE_SHOTS_DIR", QDir::temp().filePath("phone-shots"));
    QDir().mkpath(folder);
    return folder;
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
    ASSERT_TRUE(ApplicationFont::install());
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

// With the program's font set-up, a bold number (the dial field, the call
// screen, the history detail) draws in a real bold face, not the regular face
// thickened by the renderer; no figure draws in colour while "😀" still does;
// and Latin letters beside Chinese keep the desktop's size.
TEST(ApplicationFontTest, BoldFiguresDrawInARealBoldFace) {
    KeptFont kept;
    const QFont desktop = QApplication::font();
    ASSERT_TRUE(ApplicationFont::install());
    const QString figures = QStringLiteral("0123456789#*");
    platform::ui::Label regular(figures), bold(figures), madeBold(figures), mixed;
    const QImage regularPicture = drawn(regular, QStringLiteral("font-size: 22px;"));
    const QImage boldPicture = drawn(bold, QStringLiteral("font-size: 22px; font-weight: bold;"));
    ASSERT_TRUE(bold.font().bold());

    // The face the figures draw in, and that face made bold by the renderer.
    const QList<QRawFont> regularFaces = facesDrawing(figures, regular.font());
    const QList<QRawFont> boldFaces = facesDrawing(figures, bold.font());
    ASSERT_EQ(regularFaces.size(), 1) << familiesDrawing(figures, regular.font()).join(", ").toStdString();
    ASSERT_EQ(boldFaces.size(), 1) << familiesDrawing(figures, bold.font()).join(", ").toStdString();
    QFont thickened(regularFaces.first().familyName());
    thickened.setStyleName(regularFaces.first().styleName());
    thickened.setBold(true);
    thickened.setPixelSize(22);
    madeBold.setFont(thickened);
    const QImage madeBoldPicture = drawn(madeBold, QString());

    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    mixed.setText(QStringLiteral("张三") + emoji + QStringLiteral(" Alice Smith 138"));
    const QImage mixedPicture = drawn(mixed, QStringLiteral("font-size: 22px; font-weight: bold;"));

    QImage sheet(280, 4 * 34, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.drawImage(0, 0, regularPicture);
    painter.drawImage(0, 34, boldPicture);
    painter.drawImage(0, 68, madeBoldPicture);
    painter.drawImage(0, 102, mixedPicture);
    painter.end();
    EXPECT_TRUE(sheet.save(QDir(shotsFolder()).filePath("bold-figures.png")));

    const QRawFont& boldFace = boldFaces.first();
    EXPECT_NE(boldFace.familyName(), QString::fromLatin1(ApplicationFont::kColourEmojiFamily));
    EXPECT_GE(declaredWeight(boldFace), 600)
        << boldFace.familyName().toStdString() << " " << boldFace.styleName().toStdString() << " is not a bold face";
    EXPECT_FALSE(boldFace.fontTable("head") == regularFaces.first().fontTable("head"))
        << "bold figures draw in the regular face's file";
    const int apart = pixelsApart(boldPicture, madeBoldPicture);
    EXPECT_GT(apart, inkedPixels(boldPicture) / 10) << "bold figures look like the regular face thickened";
    EXPECT_EQ(colouredPixels(regularPicture), 0);
    EXPECT_EQ(colouredPixels(boldPicture), 0);
    EXPECT_GT(colouredPixels(mixedPicture), 50) << "the emoji beside bold text is not in colour";

    // "Alice Smith" after Chinese draws as wide as in the desktop's font.
    QFont desktopSized = desktop;
    desktopSized.setPixelSize(14);
    QFont applicationSized = QApplication::font();
    applicationSized.setPixelSize(14);
    const QString chinese = QStringLiteral("张三 ");
    const QFontMetrics before(desktopSized), after(applicationSized);
    const int latinBefore = before.horizontalAdvance(chinese + "Alice Smith") - before.horizontalAdvance(chinese);
    const int latinAfter = after.horizontalAdvance(chinese + "Alice Smith") - after.horizontalAdvance(chinese);
    EXPECT_NEAR(latinAfter, latinBefore, latinBefore * 3 / 100);
}
