/*
 * Builds a service context for tests out of closures over this object's members: configuration
 * lookups reread a plist from the bundle folder on every call, the clock returns the test's time
 * or the process clock, both logs append under one mutex, and the network type is whatever the
 * test last set. Settings come from the shared store when one is passed, otherwise from a store
 * over a file in the temporary folder.
 */
#include "tests/support/TestServiceContext.h"

#include "platform/core/PropertyList.h"
#include "services/state/Clock.h"

#include <QDir>
#include <QVariantMap>

namespace test_support {
namespace {

// The closure keeps a pointer to the folder string rather than a copy, so the owner must outlive
// it; a missing file or key yields nullopt.
services::ServiceContext::Lookup plistLookup(const QString* bundleDir, const char* file) {
    return [bundleDir, file](const QString& key) -> std::optional<QString> {
        const QVariantMap map =
            platform::PropertyList::readFile(QDir(*bundleDir).filePath(QString::fromLatin1(file))).toMap();
        const auto it = map.constFind(key);
        if (it == map.constEnd()) return std::nullopt;
        return it->toString();
    };
}

}  // namespace

// Members initialise in declaration order, so folder_ exists before ownSettings_ uses its path,
// and context_, declared last, sees settings_ and bundleDir_ already set.
TestServiceContext::TestServiceContext(QString bundleDir, platform::UserDefaults* sharedSettings)
    : bundleDir_(bundleDir.isEmpty() ? QStringLiteral(PHONE_BUNDLE_DIR) : std::move(bundleDir)),
      ownSettings_(sharedSettings
                       ? nullptr
                       : std::make_unique<platform::UserDefaults>(folder_.filePath(QStringLiteral("defaults.plist")))),
      settings_(sharedSettings ? sharedSettings : ownSettings_.get()),
      nowMs_(QDateTime(QDate(2026, 5, 1), QTime(12, 0)).toMSecsSinceEpoch()),
      context_({*settings_, plistLookup(&bundleDir_, "soft.plist"), plistLookup(&bundleDir_, "deploy.plist"),
                plistLookup(&bundleDir_, "Info.plist"),
                [this] { return followsProcessClock_ ? services::Clock::nowMs() : nowMs_; },
                [this](const QString& line) {
                    // Writers and the readers below share this lock, so a line is never appended
                    // while a test copies the list.
                    std::lock_guard lock(linesMutex_);
                    log_ << line;
                },
                [this](const QString& line) {
                    std::lock_guard lock(linesMutex_);
                    diagnostics_ << line;
                },
                [this] { return networkType_; }, [] { return std::optional<int>(0); }}) {}

QString TestServiceContext::settingsFile() const {
    return folder_.filePath(QStringLiteral("defaults.plist"));
}

// Returns a copy taken under the lock, so the test can inspect it while workers keep appending.
QStringList TestServiceContext::logLines() const {
    std::lock_guard lock(linesMutex_);
    return log_;
}

QStringList TestServiceContext::diagnosticLines() const {
    std::lock_guard lock(linesMutex_);
    return diagnostics_;
}

}  // namespace test_support
