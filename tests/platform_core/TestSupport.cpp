/*
 * Shared test helpers. runUntil spins the Qt event loop until a condition holds or a cap passes.
 * writeFile creates missing folders and then writes bytes. TempDirsTest points the data and bundle
 * paths at per-test temporary folders, reloads user defaults after the switch, and clears both
 * paths afterwards.
 */
#include "TestSupport.h"

#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

// The condition is checked before any wait, so a condition that is already true returns at once
// even with a cap of zero. Each wait lasts up to 20 ms, so the cap can be overshot by about that
// much.
bool runUntil(const std::function<bool()>& cond, int capMs) {
    QDeadlineTimer deadline(capMs);
    while (!cond()) {
        if (deadline.hasExpired()) return false;
        // WaitForMoreEvents sleeps when there is nothing to do, and the 20 ms bound still lets
        // cond pick up changes made by other threads.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

void writeFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // Inside a void helper, ASSERT_TRUE returns only from writeFile, not from the test. The file
    // is flushed and closed when f leaves scope.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

void TempDirsTest::SetUp() {
    ASSERT_TRUE(data_.isValid());
    ASSERT_TRUE(bundle_.isValid());
    platform::Paths::setDataDir(data_.path());
    platform::Paths::setBundleDir(bundle_.path());
    platform::UserDefaults::standard().reload();
}

void TempDirsTest::TearDown() {
    // The temporary folders are deleted with the fixture, so the paths are cleared to keep later
    // code from using them.
    platform::Paths::setDataDir({});
    platform::Paths::setBundleDir({});
}

}  // namespace testsupport
