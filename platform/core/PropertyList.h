#pragma once
#include <QString>
#include <QVariant>

namespace platform {

// A small reader and writer of XML property lists: dict -> QVariantMap,
// array -> QVariantList, string -> QString, integer -> qint64, real -> double,
// true/false -> bool, data -> QByteArray, date -> QDateTime.
class PropertyList {
public:
    // Invalid QVariant when the file is missing or does not parse.
    static QVariant readFile(const QString& path);
    static QVariant parse(const QByteArray& xml);
    static QByteArray serialize(const QVariant& value);
    // Writes to a temporary file and renames it over the target.
    static bool writeFileAtomically(const QString& path, const QVariant& value);
};

}  // namespace platform
