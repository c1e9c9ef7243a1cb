#pragma once
#include "platform/core/UserDefaults.h"
#include "services/state/ServiceContext.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <mutex>

namespace test_support {

// A service context of a test's own: a settings store over a file in a
// temporary folder, the configuration of a bundle folder (read at each use,
// so a test may edit it), a clock the test sets, the network type it
// chooses and both logs kept for the test to read.
class TestServiceContext {
public:
    // The bundle the build assembled unless bundleDir names another. A test
    // whose screens still read the process's settings store passes it as
    // sharedSettings, so the jobs and the screens see the same values.
    explicit TestServiceContext(QString bundleDir = {}, platform::UserDefaults* sharedSettings = nullptr);

    services::ServiceContext& context() { return context_; }
    operator services::ServiceContext&() { return context_; }
    platform::UserDefaults& settings() { return *settings_; }
    void setNowMs(qint64 ms) { nowMs_ = ms; }
    // Reads services::Clock from now on, for tests whose screens still read it.
    void followProcessClock() { followsProcessClock_ = true; }
    QString settingsFile() const;

    void setNow(const QDateTime& time) { nowMs_ = time.toMSecsSinceEpoch(); }
    void advanceMs(qint64 ms) { nowMs_ += ms; }
    void setNetworkType(const QString& type) { networkType_ = type; }

    QStringList logLines() const;
    QStringList diagnosticLines() const;

private:
    QTemporaryDir folder_;
    QString bundleDir_;
    std::unique_ptr<platform::UserDefaults> ownSettings_;
    platform::UserDefaults* settings_;
    qint64 nowMs_;
    bool followsProcessClock_ = false;
    QString networkType_ = QStringLiteral("WIFI");
    mutable std::mutex linesMutex_;  // the logs may be written from a worker
    QStringList log_;
    QStringList diagnostics_;
    services::ServiceContext context_;
};

}  // namespace test_support

using test_support::TestServiceContext;
