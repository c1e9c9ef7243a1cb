#pragma once
#include "localservice/ad/AdRoutes.h"
#include "localservice/config/ConfigRoutes.h"
#include "localservice/http/HttpServer.h"
#include "platform/core/Paths.h"
#include "platform/core/PropertyList.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/DelayScheduler.h"
#include "platform/ui/LocationProvider.h"

#include "tests/support/TestBundle.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

// One start of the application in temporary folders: a copy of the built
// bundle whose addresses point at a configuration server on loopback, an
// empty data folder, a manual clock and a test position source.
class ShellPlace {
public:
    // adHost: a loopback address of its own whose port 8008 plays the ad
    // server (the picture address is always port 8008); empty for none.
    explicit ShellPlace(const std::string& adHost = {}) {
        bundle_.install();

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

    void setSoft(const QString& key, const QString& value) { bundle_.setSoft(key, value); }
    void setDeploy(const QString& key, const QString& value) { bundle_.setDeploy(key, value); }
    QString documents() const { return platform::Paths::documentsDir(); }
    QString bundleDir() const { return bundle_.bundleDir(); }
    QString soft(const QString& key) { return readPlist("soft.plist").value(key).toString(); }

    localservice::HttpServer config{"config"};
    localservice::HttpServer ad{"ad"};
    QString configUrl;
    platform::ui::ScopedManualScheduler clock;
    platform::ui::TestPositionSource positions;

private:
    QVariantMap readPlist(const QString& name) { return bundle_.readPlist(name); }

    TestBundle bundle_;
};
