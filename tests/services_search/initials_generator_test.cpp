/*
 * Runs the pinyin table generator as a separate process on a small Unihan-style readings file and
 * checks the initials string it writes. initialsFrom writes the input to a temporary directory,
 * starts the generator with the input, a bundle directory and an output source path, then joins
 * the string literals that follow kHanziInitials in the generated file.
 */
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the table generator on the given Unihan reading lines and gives the
// contacts list's initials it writes for U+4E00 onwards.
QByteArray initialsFrom(const QByteArray& readings) {
    QTemporaryDir dir;
    QFile source(dir.filePath("Unihan_Readings.txt"));
    EXPECT_TRUE(source.open(QIODevice::WriteOnly));
    source.write(readings);
    source.close();
    QProcess generator;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Turns off leak detection so an AddressSanitizer leak report cannot make the exit code
    // checked below non-zero.
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    generator.setProcessEnvironment(env);
    generator.start(PHONE_PINYIN_GENERATOR, {source.fileName(), dir.filePath("bundle"), dir.filePath("table.cpp")});
    EXPECT_TRUE(generator.waitForFinished(60000)) << "the generator did not finish";
    EXPECT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
    QFile table(dir.filePath("table.cpp"));
    EXPECT_TRUE(table.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(table.readAll());
    const qsizetype start = text.indexOf("kHanziInitials");
    EXPECT_GE(start, 0);
    QByteArray initials;
    const QRegularExpression literal("\"([^\"]*)\"");
    // Every quoted literal after the first kHanziInitials is joined in order.
    for (auto it = literal.globalMatch(text, start); it.hasNext();) initials += it.next().captured(1).toLatin1();
    return initials;
}

TEST(HanziInitialGenerator, AMissingMandarinReadingFallsBackToTheOtherReadingsOfTheData) {
    const QByteArray readings =
        "# a few lines in the Unihan layout\n"
        "U+4E00\tkMandarin\tyī\n"
        "U+4E01\tkHanyuPinyin\t10001.020:dīng,zhēng\n"
        "U+4E02\tkXHC1983\t0001.010:kǎo\n"
        "U+4E03\tkHanyuPinyin\t10001.030:xì\n"
        "U+4E03\tkMandarin\tqī\n"
        "U+4E04\tkHanyuPinyin\t10001.040:lǚ\n"
        "U+4E04\tkXHC1983\t0001.020:shàng\n"
        "U+4E05\tkDefinition\tdecagram\n"
        "U+4E05\tkCantonese\tsap6\n"
        "U+4E08\tkHanyuPinyin\t10001.080:zhàng\n";
    const QByteArray initials = initialsFrom(readings);
    // One initial per unit from U+4E00 to U+9FA5 inclusive: 0x51A5 + 1 = 20902.
    ASSERT_EQ(initials.size(), 0x9FA5 - 0x4E00 + 1);
    // Trace: yī→y; only dīng→d; only kǎo→k; kMandarin qī beats kHanyuPinyin xì→q; kHanyuPinyin lǚ
    // beats kXHC1983 shàng→l; U+4E05 (no reading field) and the absent U+4E06, U+4E07→#; zhàng→z.
    EXPECT_EQ(initials.left(9), QByteArray("ydkql###z"));
}

}  // namespace
