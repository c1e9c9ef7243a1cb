#pragma once
#include <QString>
#include <optional>

namespace platform {

// The application bundle's configuration property lists, opened at each use.
class Bundle {
public:
    // A text value of the bundle configuration "soft" (soft.plist).
    static std::optional<QString> soft(const QString& key);
    // A text value of the deployment configuration "deploy" (deploy.plist),
    // which holds the server addresses and the signing constants.
    static std::optional<QString> deploy(const QString& key);
    // "CFBundleVersion" and "CFBundleIdentifier" from Info.plist.
    static QString version();
    static QString identifier();
};

}  // namespace platform
