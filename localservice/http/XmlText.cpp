/*
 * Plain string searches serve for XML and URL reading: no attributes, nesting or entities are
 * understood.
 */
#include "localservice/http/XmlText.h"

namespace localservice {

std::string XmlText::elementText(const std::string& xml, const std::string& name) {
    // An opening tag with attributes, such as <name a="1">, is not found.
    const std::string open = "<" + name + ">";
    const auto start = xml.find(open);
    if (start == std::string::npos) return {};
    const auto end = xml.find("</" + name + ">", start);
    if (end == std::string::npos) return {};
    return xml.substr(start + open.size(), end - start - open.size());
}

std::string XmlText::pathOf(const std::string& url, const std::string& fallback) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) return fallback;
    const auto slash = url.find('/', scheme + 3);
    return slash == std::string::npos ? fallback : url.substr(slash);
}

}  // namespace localservice
