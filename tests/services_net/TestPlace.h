#pragma once
#include "platform/core/Paths.h"
#include "platform/core/PropertyList.h"
#include "platform/core/UserDefaults.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

// A bundle copied from the built one and an empty data directory, both
// temporary, so tests can point the bundle's addresses at their servers.
class TestPlace {
public:
    TestPlace() {
        const QDir built(QString::fromUtf8(PHONE_BUNDLE_DIR));
        for (const QString& name : built.entryList(QDir::Files)) {
            QFile::copy(built.filePath(name), bundle_.filePath(name));
        }
        platform::Paths::setBundleDir(bundle_.path());
        platform::Paths::setDataDir(data_.path());
        platform::UserDefaults::standard().reload();
    }

    void setSoft(const QString& key, const QString& value) {
        const QString path = bundle_.filePath("soft.plist");
        QVariantMap soft = platform::PropertyList::readFile(path).toMap();
        soft.insert(key, value);
        platform::PropertyList::writeFileAtomically(path, soft);
    }

    QString bundleDir() const { return bundle_.path(); }
    QString dataDir() const { return data_.path(); }

private:
    QTemporaryDir bundle_;
    QTemporaryDir data_;
};

// Runs the event loop until the condition holds (answers over real sockets).
inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}
