/*
 * Reads text values from the bundle's property-list resources, reopening and parsing the file on
 * every call. soft and deploy each use their own file and report absence as nullopt, while version
 * and identifier read Info.plist and turn absence into empty text.
 */
#include "platform/core/Bundle.h"

#include "platform/core/Paths.h"
#include "platform/core/PropertyList.h"

#include <QVariantMap>

namespace platform {
namespace {

// Opened at each use: the files are small and tests swap bundles freely.
std::optional<QString> textValue(const QString& plistName, const QString& key) {
    const QString path = Paths::pathForResource(plistName, QStringLiteral("plist"));
    // A missing resource file reads as nullopt, the same as a missing key.
    if (path.isEmpty()) return std::nullopt;
    const QVariantMap map = PropertyList::readFile(path).toMap();
    const auto it = map.constFind(key);
    if (it == map.constEnd()) return std::nullopt;
    // QVariant::toString converts numbers and similar values to text; a value it cannot convert
    // gives empty text.
    return it->toString();
}

}  // namespace

std::optional<QString> Bundle::soft(const QString& key) {
    return textValue(QStringLiteral("soft"), key);
}

std::optional<QString> Bundle::deploy(const QString& key) {
    return textValue(QStringLiteral("deploy"), key);
}

QString Bundle::version() {
    return textValue(QStringLiteral("Info"), QStringLiteral("CFBundleVersion")).value_or(QString());
}

QString Bundle::identifier() {
    return textValue(QStringLiteral("Info"), QStringLiteral("CFBundleIdentifier")).value_or(QString());
}

}  // namespace platform
