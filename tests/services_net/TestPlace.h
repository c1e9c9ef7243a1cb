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

#include "tests/support/TestBundle.h"
#include "tests/support/WaitFor.h"

// A bundle copied from the built one and an empty data directory, both
// temporary, so tests can point the bundle's addresses at their servers.
class TestPlace {
public:
    TestPlace() { bundle_.install(); }

    void setSoft(const QString& key, const QString& value) { bundle_.setSoft(key, value); }
    void setDeploy(const QString& key, const QString& value) { bundle_.setDeploy(key, value); }

    QString bundleDir() const { return bundle_.bundleDir(); }
    QString dataDir() const { return bundle_.dataDir(); }

private:
    TestBundle bundle_;
};
