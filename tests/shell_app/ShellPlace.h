#pragma once
#include "localservice/ad/AdRoutes.h"
#include "localservice/config/ConfigRoutes.h"
#include "localservice/http/HttpServer.h"
#include "platform/core/Paths.h"
#include "platform/core/PropertyList.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/DelayScheduler.h"
#include "platform/ui/LocationProvider.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

// Runs the event loop until the condition holds (answers over real sockets
// and worker threads); never used to let time pass.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// One start of the application in temporary folders: a copy of the built
// bundle whose addresses point at a configuration server on loopback, an
// empty data folder, a manual clock and a test position source.
class ShellPlace {
public:
    // adHost: a loopback address of its own whose port 8008 plays the ad
    // server (the picture address is always port 8008); empty for none.
    explicit ShellPlace(const std::string& adHost = {}) {
        const QDir built(QString::fromUtf8(PHONE_BUNDLE_DIR));
        for (const QString& name : built.entryList(QDir::Files)) {
            QFile::copy(built.filePath(name), bundle_.filePath(name));
        }
        platform::Paths::setBundleDir(bundle_.path());
        platform::Paths::setDataDir(data_.path());
        platform::UserDefaults::standard().reload();

        localservice::Deployment deployment;
        deployment.deploy["sign-key-3"] = readPlist("deploy.plist").value("sign-key-3").toString().toStdString();
        deployment.soft["soft-exta-url"] = "http://x/api/config/getconfig.php";
        deployment.soft["soft-ad-url"] = "http://x/ad/getad.php";
        localservice::installConfigRoutes(config, deployment);
        EXPECT_TRUE(config.start("127.0.0.1", 0));
        configUrl = QString::fromStdString(config.baseUrl()) + "/api/config/getconfig.php";
        setSoft("soft-exta-url", configUrl);
        setSoft("soft-id", "1001");
        setDeploy("business-host", "no-such-host.invalid");
        setDeploy("business-fallback-ip", "127.0.0.1");
        if (!adHost.empty()) {
            localservice::installAdRoutes(ad, deployment);
            EXPECT_TRUE(ad.start(adHost, 8008)) << "ad server on " << adHost;
            setSoft("soft-ad-url", QString::fromStdString(ad.baseUrl()) + "/ad/getad.php");
        } else {
            // Nobody answers ads here: the config server has no such route.
            setSoft("soft-ad-url", QString::fromStdString(config.baseUrl()) + "/ad/getad.php");
        }
    }

    ~ShellPlace() {
        config.stop();
        ad.stop();
    }

    void setSoft(const QString& key, const QString& value) { setIn("soft.plist", key, value); }
    void setDeploy(const QString& key, const QString& value) { setIn("deploy.plist", key, value); }
    QString documents() const { return platform::Paths::documentsDir(); }

    localservice::HttpServer config{"config"};
    localservice::HttpServer ad{"ad"};
    QString configUrl;
    platform::ui::ScopedManualScheduler clock;
    platform::ui::TestPositionSource positions;

private:
    QVariantMap readPlist(const QString& name) {
        return platform::PropertyList::readFile(bundle_.filePath(name)).toMap();
    }
    void setIn(const QString& file, const QString& key, const QString& value) {
        QVariantMap map = readPlist(file);
        map.insert(key, value);
        platform::PropertyList::writeFileAtomically(bundle_.filePath(file), map);
    }

    QTemporaryDir bundle_;
    QTemporaryDir data_;
};
