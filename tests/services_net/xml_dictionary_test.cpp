/*
 * Tests the XML reader, which turns a document into nested maps keyed by element name. textAt and
 * elementAt walk a path of names from the root. A document that cannot be read yields nothing,
 * plus an error message.
 */
#include "services/net/XmlDictionary.h"

#include <gtest/gtest.h>

using services::XmlDictionary;

TEST(XmlDictionaryTest, ReadsElementTextsByPath) {
    struct Case {
        const char* xml;
        QStringList path;
        std::optional<QString> text;
    };
    // Texts are trimmed and their entities decoded. An empty or self-closing element gives an
    // empty string, while a missing one gives nullopt. With repeated elements, textAt takes the
    // first.
    const Case cases[] = {
        {"<root><ret><code>0</code></ret></root>", {"root", "ret", "code"}, "0"},
        {"<?xml version=\"1.0\"?><Root>\n  <phone> 400 </phone>\n</Root>", {"Root", "phone"}, "400"},
        {"<Root><vipurl></vipurl></Root>", {"Root", "vipurl"}, ""},
        {"<Root><vipurl/></Root>", {"Root", "vipurl"}, ""},
        {"<Root><a>1</a></Root>", {"Root", "missing"}, std::nullopt},
        {"<Root><a>1</a></Root>", {"root", "a"}, std::nullopt},  // names are case-sensitive
        {"<r><i>first</i><i>second</i></r>", {"r", "i"}, "first"},
        {"<r><t>&lt;b&gt; &amp; $</t></r>", {"r", "t"}, "<b> & $"},
        {"<r><t>电话</t></r>", {"r", "t"}, "电话"},
    };
    for (const Case& c : cases) {
        QString error;
        const auto dictionary = XmlDictionary::parse(QString::fromUtf8(c.xml), &error);
        ASSERT_TRUE(dictionary) << c.xml << " " << error.toStdString();
        EXPECT_EQ(XmlDictionary::textAt(*dictionary, c.path), c.text) << c.xml;
    }
}

TEST(XmlDictionaryTest, RepeatedElementsBecomeAListAndBrokenTextIsAnError) {
    const auto dictionary = XmlDictionary::parse("<r><i>1</i><i>2</i><i>3</i></r>");
    ASSERT_TRUE(dictionary);
    // Repeated elements are stored as a list of maps, each holding its content under text.
    const QVariantList items = XmlDictionary::elementAt(*dictionary, {"r"})->value("i").toList();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[2].toMap().value("text").toString(), "3");

    // Empty input, bare text, mismatched tags, a bare ampersand and two root elements all fail.
    for (const char* broken : {"", "plain text", "<a><b></a>", "<a>x & y</a>", "<a>1</a><b>2</b>"}) {
        QString error;
        EXPECT_FALSE(XmlDictionary::parse(QString::fromUtf8(broken), &error)) << broken;
        EXPECT_FALSE(error.isEmpty()) << broken;
    }
}
