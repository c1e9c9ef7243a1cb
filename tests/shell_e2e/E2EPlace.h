#pragma once
#include "platform/core/Paths.h"
#include "platform/core/PropertyList.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include "tests/support/ProcessAddress.h"
#include "tests/support/TestBundle.h"
#include "tests/support/WaitFor.h"

// A copy of the built bundle whose addresses all name the process's own
// loopback address (the servers sit on their fixed ports there), and an
// empty data folder.
class E2EPlace {
public:
    E2EPlace() : host(QString::fromStdString(processLoopbackAddress())) {
        bundle_.replaceInConfiguration("127.0.0.1", host.toUtf8());
    }

    QString bundleDir() const { return bundle_.bundleDir(); }
    QString dataDir() const { return bundle_.dataDir(); }

    const QString host;

private:
    TestBundle bundle_;
};
