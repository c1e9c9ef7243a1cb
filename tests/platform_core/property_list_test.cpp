/*
 * Tests PropertyList, which reads XML property lists into QVariant trees and writes them back.
 * parse turns a dict into a QVariantMap, an array into a QVariantList, and each scalar element
 * into its typed QVariant. Any malformed input gives an invalid QVariant. writeFileAtomically and
 * readFile are checked as a round trip through a real file on disk.
 */
#include "platform/core/PropertyList.h"
#include "TestSupport.h"

#include <QDateTime>

using platform::PropertyList;

namespace {

// Wraps a body in the full XML declaration, DOCTYPE and plist root, so the parser is tested
// against the header real files carry.
QByteArray plist(const QByteArray& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">" +
           body + "</plist>";
}

}  // namespace

TEST(PropertyList, ReadsEveryValueKind) {
    // One dict holds every kind: escaped entities, an empty string, a negative integer, a real,
    // both booleans, base64 data split by whitespace, a UTC date, and an array mixing kinds with
    // an empty dict.
    const QVariant v =
        PropertyList::parse(plist("<dict>"
                                  "<key>soft-id</key><string>1001</string>"
                                  "<key>name</key><string>电话 &amp; &lt;x&gt;</string>"
                                  "<key>empty</key><string></string>"
                                  "<key>count</key><integer>-42</integer>"
                                  "<key>rate</key><real>0.25</real>"
                                  "<key>on</key><true/>"
                                  "<key>off</key><false/>"
                                  "<key>blob</key><data>\n  AAEC\n  /w==\n</data>"
                                  "<key>when</key><date>2024-05-06T07:08:09Z</date>"
                                  "<key>list</key><array><string>a</string><integer>2</integer><dict/></array>"
                                  "</dict>"));
    ASSERT_EQ(v.typeId(), QMetaType::QVariantMap);
    const QVariantMap m = v.toMap();
    EXPECT_EQ(m.value("soft-id").toString(), "1001");
    EXPECT_EQ(m.value("name").toString(), QString::fromUtf8("电话 & <x>"));
    // An empty <string> still yields a present key, so an empty value is kept apart from a missing
    // one.
    EXPECT_TRUE(m.contains("empty"));
    EXPECT_EQ(m.value("empty").toString(), "");
    EXPECT_EQ(m.value("count").toLongLong(), -42);
    EXPECT_DOUBLE_EQ(m.value("rate").toDouble(), 0.25);
    EXPECT_EQ(m.value("on").typeId(), QMetaType::Bool);
    EXPECT_TRUE(m.value("on").toBool());
    EXPECT_FALSE(m.value("off").toBool());
    // The line breaks and indentation inside <data> are ignored. "AAEC" and "/w==" decode together
    // into the four bytes expected.
    EXPECT_EQ(m.value("blob").toByteArray(), QByteArray("\x00\x01\x02\xff", 4));
    EXPECT_EQ(m.value("when").toDateTime(), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC));
    const QVariantList list = m.value("list").toList();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].toString(), "a");
    EXPECT_EQ(list[1].toLongLong(), 2);
    EXPECT_EQ(list[2].typeId(), QMetaType::QVariantMap);
}

TEST(PropertyList, RejectsWhatIsNotAPropertyList) {
    // Each case fails a different check: no input, input that is not XML, a wrong root, a value
    // without a key, a non-numeric integer, an unknown element, and an unclosed document.
    const QByteArray cases[] = {
        "",
        "not xml at all",
        "<html><body/></html>",
        plist("<dict><string>value without key</string></dict>"),
        plist("<dict><key>n</key><integer>twelve</integer></dict>"),
        plist("<dict><key>n</key><unknown>1</unknown></dict>"),
        plist("<dict><key>n</key><string>unclosed"),
    };
    for (const QByteArray& xml : cases) EXPECT_FALSE(PropertyList::parse(xml).isValid()) << xml.constData();
}

TEST(PropertyList, WritesWhatItReadsBackThroughARealFile) {
    QTemporaryDir dir;
    QVariantMap nested{{"k", QStringLiteral("v")}};
    // Values chosen to stress writing: XML-special characters and quotes, a number too big for 32
    // bits, raw bytes including zero, a string list, and a nested map.
    const QVariantMap original{
        {"text", QString::fromUtf8("中文 <&> \"q\"")},
        {"number", qint64(1234567890123)},
        {"flag", true},
        {"bytes", QByteArray("\x00\xfe", 2)},
        {"list", QVariantList{QStringLiteral("http://a/1"), QStringLiteral("http://b/2")}},
        {"nested", nested},
    };
    // The "sub" folder does not exist yet, so the asserted success means the write creates it.
    const QString path = dir.filePath("sub/relay.plist");
    ASSERT_TRUE(PropertyList::writeFileAtomically(path, original));
    const QVariantMap back = PropertyList::readFile(path).toMap();
    EXPECT_EQ(back.value("text").toString(), original.value("text").toString());
    EXPECT_EQ(back.value("number").toLongLong(), 1234567890123);
    EXPECT_TRUE(back.value("flag").toBool());
    EXPECT_EQ(back.value("bytes").toByteArray(), QByteArray("\x00\xfe", 2));
    EXPECT_EQ(back.value("list").toStringList(), (QStringList{"http://a/1", "http://b/2"}));
    EXPECT_EQ(back.value("nested").toMap().value("k").toString(), "v");
    // A missing file gives an invalid QVariant, not an empty map.
    EXPECT_FALSE(PropertyList::readFile(dir.filePath("missing.plist")).isValid());
}
