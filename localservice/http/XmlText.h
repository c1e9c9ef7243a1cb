#pragma once
#include <string>

namespace localservice {

// The small text helpers the XML-speaking servers share: they read their
// requests the way the application writes them, one flat element each.
class XmlText {
public:
    // Text between the first <name> and the following </name>; empty when absent.
    static std::string elementText(const std::string& xml, const std::string& name);
    // The path of an absolute address ("/a/b.php" of "http://h:1/a/b.php"),
    // or the fallback when the address has none.
    static std::string pathOf(const std::string& url, const std::string& fallback);
};

}  // namespace localservice
