#pragma once
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace services {

// Reads a small XML document into nested maps: each element is a key of its
// parent's map, its text (trimmed) under the key "text"; elements repeated
// under one parent become a list. Attributes are not kept.
class XmlDictionary {
public:
    // Nothing, with the reader's description in error, when the text is not
    // well-formed XML.
    static std::optional<QVariantMap> parse(const QString& xml, QString* error = nullptr);

    // The text of the element at the path of names, e.g. {"Root", "phone"};
    // nothing when an element on the way is missing. For a repeated element
    // the first one counts.
    static std::optional<QString> textAt(const QVariantMap& dictionary, const QStringList& path);
    static std::optional<QVariantMap> elementAt(const QVariantMap& dictionary, const QStringList& path);
};

}  // namespace services
