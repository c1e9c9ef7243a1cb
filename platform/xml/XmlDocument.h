#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

struct _xmlDoc;
struct _xmlNode;

namespace platform::xml {

class XmlNewElement;

// An element of a parsed document: a handle that lives as long as its
// document and does not own the node.
class XmlElement {
public:
    XmlElement() = default;

    bool isNull() const { return node_ == nullptr; }
    QString name() const;
    // Child elements with this name, in document order.
    QList<XmlElement> elementsForName(const QString& name) const;
    // The attribute's value; nothing when the element has no such attribute.
    std::optional<QString> attribute(const QString& name) const;
    // The element's text content (the text of every descendant).
    QString stringValue() const;
    // Every child node (elements, text, comments).
    int childCount() const;
    // Appends the new element as the last child; the document takes it.
    void addChild(XmlNewElement&& child);

private:
    friend class XmlDocument;
    explicit XmlElement(_xmlNode* node) : node_(node) {}
    _xmlNode* node_ = nullptr;
};

// An element built in code, owned until it is added to a document. Names,
// values and texts are stored as they are: no markup in them is interpreted.
class XmlNewElement {
public:
    explicit XmlNewElement(const QString& name, const QString& text = {});
    ~XmlNewElement();
    XmlNewElement(XmlNewElement&& other) noexcept;
    XmlNewElement& operator=(XmlNewElement&& other) noexcept;
    XmlNewElement(const XmlNewElement&) = delete;
    XmlNewElement& operator=(const XmlNewElement&) = delete;

    // Attributes keep the order in which they are added.
    XmlNewElement& addAttribute(const QString& name, const QString& value);
    XmlNewElement& addChild(XmlNewElement&& child);

private:
    friend class XmlElement;
    _xmlNode* release();
    _xmlNode* node_ = nullptr;
};

// A document read by libxml2 from UTF-8 data. It never reaches the network
// and substitutes no entities; errors are not printed.
class XmlDocument {
public:
    // Nothing when the data is not a well-formed document.
    static std::unique_ptr<XmlDocument> parse(const QByteArray& utf8);
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    XmlElement rootElement() const;

private:
    explicit XmlDocument(_xmlDoc* doc) : doc_(doc) {}
    _xmlDoc* doc_;
};

}  // namespace platform::xml
