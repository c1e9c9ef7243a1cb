#include "platform/xml/XmlDocument.h"

#include <gtest/gtest.h>

using platform::xml::XmlDocument;
using platform::xml::XmlNewElement;

TEST(XmlDocument, ReadsElementsAttributesAndTextInDocumentOrder) {
    const auto doc = XmlDocument::parse(
        "<root><item name ='a' height='40'><child info='x'>one\n\ntwo</child><child/></item>"
        "<other/><item name='b'/></root>");
    ASSERT_TRUE(doc);
    const auto root = doc->rootElement();
    EXPECT_EQ(root.name(), "root");
    const auto items = root.elementsForName("item");
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].attribute("name"), "a");
    EXPECT_EQ(items[1].attribute("name"), "b");
    EXPECT_FALSE(items[1].attribute("height").has_value());
    EXPECT_EQ(root.childCount(), 3);
    const auto children = items[0].elementsForName("child");
    ASSERT_EQ(children.size(), 2);
    EXPECT_EQ(children[0].stringValue(), "one\n\ntwo");
    EXPECT_EQ(children[1].stringValue(), "");
}

TEST(XmlDocument, TextThatIsNotAWellFormedDocumentGivesNone) {
    for (const char* text : {"", "<root>", "<root></item>", "<a/><b/>", "plain"})
        EXPECT_FALSE(XmlDocument::parse(text)) << text;
}

TEST(XmlDocument, ElementsBuiltInCodeKeepTheirValuesLiterally) {
    const auto doc = XmlDocument::parse("<root/>");
    ASSERT_TRUE(doc);
    const QString hostile = "7'/><item name='x'>&amp;<![CDATA[";
    XmlNewElement item("item");
    item.addAttribute("name", hostile).addAttribute("empty", "");
    item.addChild(XmlNewElement("child", "a & b <c>"));
    auto root = doc->rootElement();
    root.addChild(std::move(item));
    const auto items = root.elementsForName("item");
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].attribute("name"), hostile);
    EXPECT_EQ(items[0].attribute("empty"), "");
    ASSERT_EQ(items[0].elementsForName("child").size(), 1);
    EXPECT_EQ(items[0].elementsForName("child")[0].stringValue(), "a & b <c>");
}

TEST(XmlDocument, ElementsNeverAddedAreFreedWithTheirOwner) {
    // AddressSanitizer reports a leak or a double free if ownership is wrong.
    XmlNewElement lonely("item");
    lonely.addAttribute("a", "b").addChild(XmlNewElement("child", "text"));
    XmlNewElement moved = std::move(lonely);
    XmlNewElement target("x");
    target = std::move(moved);
    SUCCEED();
}
