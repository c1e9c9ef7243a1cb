/*
 * Wraps libxml2 trees in three handles: XmlDocument owns a parsed xmlDoc and frees it when
 * destroyed, XmlElement is a non-owning view of one node whose every accessor checks for null, and
 * XmlNewElement owns a detached node until release hands it to a parent. Once xmlAddChild attaches
 * a node, freeing the document or the new parent frees it, so the wrapper must have given up its
 * pointer first.
 */
#include "platform/xml/XmlDocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <limits>
#include <utility>

namespace platform::xml {

namespace {

const xmlChar* chars(const QByteArray& utf8) {
    return reinterpret_cast<const xmlChar*>(utf8.constData());
}

// Converts a string libxml2 allocated and frees it; a null pointer gives an empty QString.
QString takeString(xmlChar* text) {
    if (!text) return {};
    QString value = QString::fromUtf8(reinterpret_cast<const char*>(text));
    xmlFree(text);
    return value;
}

}  // namespace

QString XmlElement::name() const {
    if (!node_) return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(node_->name));
}

QList<XmlElement> XmlElement::elementsForName(const QString& name) const {
    QList<XmlElement> found;
    if (!node_) return found;
    const QByteArray wanted = name.toUtf8();
    // Only direct children are scanned; text, comment and other non-element nodes are skipped.
    for (xmlNode* child = node_->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && xmlStrEqual(child->name, chars(wanted))) found.append(XmlElement(child));
    }
    return found;
}

std::optional<QString> XmlElement::attribute(const QString& name) const {
    if (!node_) return std::nullopt;
    const QByteArray wanted = name.toUtf8();
    // Checked first because a missing attribute would otherwise come back as an empty string
    // inside the optional rather than as nullopt.
    if (!xmlHasProp(node_, chars(wanted))) return std::nullopt;
    return takeString(xmlGetProp(node_, chars(wanted)));
}

QString XmlElement::stringValue() const {
    if (!node_) return {};
    return takeString(xmlNodeGetContent(node_));
}

int XmlElement::childCount() const {
    if (!node_) return 0;
    int count = 0;
    for (xmlNode* child = node_->children; child; child = child->next) ++count;
    return count;
}

void XmlElement::addChild(XmlNewElement&& child) {
    if (!node_) return;  // the new element goes with its owner
    // release clears the child's pointer, so its destructor will not free the node the document
    // now holds.
    xmlNode* node = child.release();
    if (node) xmlAddChild(node_, node);
}

XmlNewElement::XmlNewElement(const QString& name, const QString& text) {
    node_ = xmlNewNode(nullptr, chars(name.toUtf8()));
    // An empty text adds no text node, so the element is left without children.
    if (!text.isEmpty()) {
        // A text node holds its content literally, whatever markup it resembles.
        const QByteArray utf8 = text.toUtf8();
        xmlAddChild(node_, xmlNewTextLen(chars(utf8), utf8.size()));
    }
}

XmlNewElement::~XmlNewElement() {
    if (node_) xmlFreeNode(node_);
}

XmlNewElement::XmlNewElement(XmlNewElement&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}

// The node held before is freed before the other's is taken; the self check keeps a self-move from
// freeing the node it would keep.
XmlNewElement& XmlNewElement::operator=(XmlNewElement&& other) noexcept {
    if (this != &other) {
        if (node_) xmlFreeNode(node_);
        node_ = std::exchange(other.node_, nullptr);
    }
    return *this;
}

XmlNewElement& XmlNewElement::addAttribute(const QString& name, const QString& value) {
    // xmlNewProp keeps the value as given (no entity references are read in it).
    if (node_) xmlNewProp(node_, chars(name.toUtf8()), chars(value.toUtf8()));
    return *this;
}

XmlNewElement& XmlNewElement::addChild(XmlNewElement&& child) {
    xmlNode* node = child.release();
    // The child is always released; when this element is null its node is freed here, since no
    // wrapper holds it anymore.
    if (node_ && node)
        xmlAddChild(node_, node);
    else if (node)
        xmlFreeNode(node);
    return *this;
}

xmlNode* XmlNewElement::release() {
    return std::exchange(node_, nullptr);
}

std::unique_ptr<XmlDocument> XmlDocument::parse(const QByteArray& utf8) {
    // xmlReadMemory takes an int length, so larger data is rejected rather than truncated.
    if (utf8.size() > std::numeric_limits<int>::max()) return nullptr;
    // No network, no printed errors; entities are left as the parser's default.
    xmlDoc* doc = xmlReadMemory(utf8.constData(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) return nullptr;
    return std::unique_ptr<XmlDocument>(new XmlDocument(doc));
}

XmlDocument::~XmlDocument() {
    xmlFreeDoc(doc_);
}

// A document without a root element gives a null XmlElement.
XmlElement XmlDocument::rootElement() const {
    return XmlElement(xmlDocGetRootElement(doc_));
}

}  // namespace platform::xml
