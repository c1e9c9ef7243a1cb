/*
 * A gtest fixture base that gives each state test a fresh temporary data folder, the bundle folder
 * from the build, reloaded user defaults, a pinned network type and machine identifier, and a
 * clock that reads nowMs_. SetUp installs these overrides and TearDown clears each one again, so
 * no later test inherits them. setNow moves the pinned clock, writeFile creates a file along with
 * its folders, and runUntil runs the Qt event loop until a condition holds or a time cap passes.
 */
#pragma once
#include "platform/core/DeviceInfo.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "services/state/Clock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

// Data in a fresh temporary folder, the bundle assembled by the build (its
// soft.plist, deploy.plist and Info.plist), the clock and network pinned.
class StateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data_.isValid());
        platform::Paths::setDataDir(data_.path());
        platform::Paths::setBundleDir(QStringLiteral(PHONE_BUNDLE_DIR));
        // Reloaded after the data folder is switched, so the store is read from the empty folder
        // just set.
        platform::UserDefaults::standard().reload();
        platform::DeviceInfo::overrideNetworkType(QStringLiteral("WIFI"));
        platform::DeviceInfo::overrideMachineIdentifier(QStringLiteral("iPhone6,1"));
        // The lambda captures this, so setNow or a direct write to nowMs_ changes what the clock
        // returns at once. TearDown clears the source before the fixture goes away.
        services::Clock::setSourceForTesting([this] { return nowMs_; });
    }
    void TearDown() override {
        services::Clock::setSourceForTesting({});
        platform::DeviceInfo::overrideNetworkType({});
        platform::DeviceInfo::overrideMachineIdentifier({});
        platform::Paths::setDataDir({});
        platform::Paths::setBundleDir({});
    }

    platform::UserDefaults& store() { return platform::UserDefaults::standard(); }
    QString dataDir() const { return data_.path(); }
    void setNow(const QDateTime& t) { nowMs_ = t.toMSecsSinceEpoch(); }
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static bool runUntil(const std::function<bool()>& cond, int capMs = 15000) {
        QDeadlineTimer deadline(capMs);
        while (!cond()) {
            if (deadline.hasExpired()) return false;
            // Each turn waits at most 20 ms for events, so cond is checked again at least that
            // often while replies arrive as queued events.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
        return true;
    }

    qint64 nowMs_ = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)).toMSecsSinceEpoch();

private:
    QTemporaryDir data_;
};
