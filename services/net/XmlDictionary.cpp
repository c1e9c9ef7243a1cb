/*
 * Parses XML with a Qt stream reader into nested QVariantMaps. A stack holds each open element's
 * name, its map of finished children and its collected text. When an element closes, its trimmed
 * text goes under "text" and its map is attached to the parent's map, or to the document map for
 * the root, by addChild. elementAt walks a path of names and takes the first of any repeated
 * element; textAt reads that element's "text".
 */
#include "services/net/XmlDictionary.h"

#include <QVariantList>
#include <QXmlStreamReader>

namespace services {

namespace {

// The first child of a name is stored as a map, the second turns the entry into a two-item list,
// and later ones are appended; three <phone> children give a list of three maps in document order.
void addChild(QVariantMap& parent, const QString& name, const QVariantMap& child) {
    auto existing = parent.find(name);
    if (existing == parent.end()) {
        parent.insert(name, child);
    } else if (existing->typeId() == QMetaType::QVariantList) {
        QVariantList list = existing->toList();
        list.append(child);
        *existing = list;
    } else {
        *existing = QVariantList{*existing, child};
    }
}

// A repeated element counts as its first occurrence; an empty list gives an empty map, so any name
// looked up below it is missing.
QVariantMap firstMap(const QVariant& value) {
    if (value.typeId() == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        return list.isEmpty() ? QVariantMap() : list.first().toMap();
    }
    return value.toMap();
}

}  // namespace

std::optional<QVariantMap> XmlDictionary::parse(const QString& xml, QString* error) {
    QXmlStreamReader reader(xml);
    QVariantMap document;
    // Open elements: their name, their map and their collected text.
    struct Open {
        QString name;
        QVariantMap map;
        QString text;
    };
    QList<Open> stack;
    bool sawRoot = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            sawRoot = true;
            stack.append(Open{reader.name().toString(), {}, {}});
            break;
        case QXmlStreamReader::Characters:
            // Text before the root is dropped. Text segments split by child elements are joined,
            // so <a>x<b/>y</a> gives "a" the text "xy".
            if (!stack.isEmpty()) stack.last().text += reader.text();
            break;
        case QXmlStreamReader::EndElement: {
            Open done = stack.takeLast();
            done.map.insert(QStringLiteral("text"), done.text.trimmed());
            // The root has no open parent, so it lands in the document map under its own name and
            // a path starts with the root's name.
            addChild(stack.isEmpty() ? document : stack.last().map, done.name, done.map);
            break;
        }
        default:
            break;
        }
    }
    // A read error discards everything parsed so far; input that ends without any start element
    // fails with its own message.
    if (reader.hasError() || !sawRoot) {
        if (error) *error = reader.hasError() ? reader.errorString() : QStringLiteral("no document element");
        return std::nullopt;
    }
    return document;
}

std::optional<QVariantMap> XmlDictionary::elementAt(const QVariantMap& dictionary, const QStringList& path) {
    // An empty path returns the whole dictionary, so textAt with an empty path looks for a
    // top-level "text" key.
    QVariantMap current = dictionary;
    for (const QString& name : path) {
        auto it = current.constFind(name);
        if (it == current.constEnd()) return std::nullopt;
        current = firstMap(*it);
    }
    return current;
}

std::optional<QString> XmlDictionary::textAt(const QVariantMap& dictionary, const QStringList& path) {
    const auto element = elementAt(dictionary, path);
    if (!element) return std::nullopt;
    auto it = element->constFind(QStringLiteral("text"));
    if (it == element->constEnd()) return std::nullopt;
    return it->toString();
}

}  // namespace services
