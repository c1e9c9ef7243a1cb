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

#include "ProcessAddress.h"

// Runs the event loop until the condition holds (the servers, the engine's
// threads and other processes answer); never used to let time pass.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 30000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// A copy of the built bundle whose addresses all name the process's own
// loopback address (the servers sit on their fixed ports there), and an
// empty data folder.
class E2EPlace {
public:
    E2EPlace() : host(QString::fromStdString(processLoopbackAddress())) {
        const QDir built(QString::fromUtf8(PHONE_BUNDLE_DIR));
        for (const QString& name : built.entryList(QDir::Files)) {
            QFile::copy(built.filePath(name), bundle_.filePath(name));
        }
        for (const char* file : {"soft.plist", "deploy.plist"}) {
            QFile plist(bundle_.filePath(file));
            EXPECT_TRUE(plist.open(QIODevice::ReadOnly));
            QByteArray text = plist.readAll();
            plist.close();
            text.replace("127.0.0.1", host.toUtf8());
            EXPECT_TRUE(plist.open(QIODevice::WriteOnly | QIODevice::Truncate));
            plist.write(text);
        }
    }

    QString bundleDir() const { return bundle_.path(); }
    QString dataDir() const { return data_.path(); }

    const QString host;

private:
    QTemporaryDir bundle_;
    QTemporaryDir data_;
};
