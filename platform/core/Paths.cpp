/*
 * Works out where the bundle and the data directory are, trying three sources in turn: an override
 * set through the setters or the command line, then an environment variable, then a default (a
 * "bundle" folder beside the program, or a fixed subfolder of the per-user data location).
 * Overrides live in function-local statics behind one mutex. The environment and defaults are
 * looked up again on every call. The documents folder, the preferences file and resource lookups
 * are all built from these two directories.
 */
#include "platform/core/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <mutex>

namespace platform {
namespace {

// Function-local statics are built on first use, so a call made during static initialisation still
// finds them.
std::mutex& pathsMutex() {
    static std::mutex m;
    return m;
}
QString& bundleOverride() {
    static QString dir;
    return dir;
}
QString& dataOverride() {
    static QString dir;
    return dir;
}

// Without a QCoreApplication the program's own folder comes from /proc.
QString programDir() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    QFileInfo exe(QStringLiteral("/proc/self/exe"));
    // The link target is the executable's own path, and absolutePath() of it is its folder.
    return QFileInfo(exe.symLinkTarget()).absolutePath();
}

// "--name DIR" or "--name=DIR"; empty when not given.
QString optionValue(int argc, char** argv, const QString& name) {
    const QString flag = QStringLiteral("--") + name;
    // The first matching argument wins; argv[0] is skipped.
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // A bare "--bundle" as the last argument has no value after it, so the scan goes on and
        // may end empty.
        if (arg == flag && i + 1 < argc) return QString::fromLocal8Bit(argv[i + 1]);
        if (arg.startsWith(flag + QLatin1Char('='))) return arg.mid(flag.size() + 1);
    }
    return {};
}

}  // namespace

void Paths::initFromArguments(int argc, char** argv) {
    const QString bundle = optionValue(argc, argv, QStringLiteral("bundle"));
    const QString data = optionValue(argc, argv, QStringLiteral("data"));
    // An empty value leaves any earlier override as it was.
    if (!bundle.isEmpty()) setBundleDir(bundle);
    if (!data.isEmpty()) setDataDir(data);
}

void Paths::setBundleDir(const QString& dir) {
    std::lock_guard lock(pathsMutex());
    // An empty dir clears the override; a relative one is resolved against the working directory
    // at the moment it is set.
    bundleOverride() = dir.isEmpty() ? QString() : QDir(dir).absolutePath();
}

void Paths::setDataDir(const QString& dir) {
    std::lock_guard lock(pathsMutex());
    dataOverride() = dir.isEmpty() ? QString() : QDir(dir).absolutePath();
}

QString Paths::bundleDir() {
    {
        std::lock_guard lock(pathsMutex());
        if (!bundleOverride().isEmpty()) return bundleOverride();
    }
    const QString env = qEnvironmentVariable("PHONE_BUNDLE_DIR");
    if (!env.isEmpty()) return QDir(env).absolutePath();
    return programDir() + QStringLiteral("/bundle");
}

QString Paths::dataDir() {
    {
        std::lock_guard lock(pathsMutex());
        if (!dataOverride().isEmpty()) return dataOverride();
    }
    const QString env = qEnvironmentVariable("PHONE_DATA_DIR");
    if (!env.isEmpty()) return QDir(env).absolutePath();
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/BrevinPhone");
}

QString Paths::documentsDir() {
    return dataDir() + QStringLiteral("/Documents");
}

QString Paths::preferencesFile() {
    return dataDir() + QStringLiteral("/Preferences/defaults.dat");
}

QString Paths::pathForResource(const QString& name, const QString& type) {
    // Any '/' in name or type is rejected, so a resource can only be a file directly inside the
    // bundle directory.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || type.contains(QLatin1Char('/'))) return {};
    QString file = bundleDir() + QLatin1Char('/') + name;
    // For example, ("ring", "wav") gives BUNDLE/ring.wav, and ("ring", "") gives BUNDLE/ring.
    if (!type.isEmpty()) file += QLatin1Char('.') + type;
    // A directory or a missing path gives an empty string.
    return QFileInfo(file).isFile() ? file : QString();
}

}  // namespace platform
