#pragma once
#include "localservice/business/BusinessRoutes.h"
#include "localservice/http/HttpServer.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/DelayScheduler.h"
#include "platform/ui/Toast.h"
#include "services/state/BusinessRequest.h"
#include "services/state/GlobalVar.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

// Runs the event loop until the condition holds (answers over real
// sockets); never used to let time pass.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A copy of the built bundle, an empty data folder, a manual clock and the
// business server on loopback (port 0) holding the demo account.
class AccountPlace {
public:
    AccountPlace() {
        const QDir built(QString::fromUtf8(PHONE_BUNDLE_DIR));
        for (const QString& name : built.entryList(QDir::Files)) QFile::copy(built.filePath(name), bundle_.filePath(name));
        platform::Paths::setBundleDir(bundle_.path());
        platform::Paths::setDataDir(data_.path());
        platform::UserDefaults::standard().reload();
        deployment = localservice::Deployment::load(bundle_.path().toStdString());
        localservice::installBusinessRoutes(business, deployment, accounts);
        EXPECT_TRUE(business.start("127.0.0.1", 0));
        services::GlobalVar::sharedInstance().setRequestIp(QString::fromStdString(business.baseUrl()) +
                                                           QStringLiteral("/api/user2.0"));
        platform::ui::Toast::clearShownTexts();
    }
    ~AccountPlace() { business.stop(); }

    static std::string loginPath() { return std::string(localservice::kBusinessBasePath) + "/login.php"; }

    localservice::Deployment deployment;
    std::shared_ptr<localservice::AccountBook> accounts = std::make_shared<localservice::AccountBook>();
    localservice::HttpServer business{"business"};
    platform::ui::ScopedManualScheduler clock;

private:
    QTemporaryDir bundle_;
    QTemporaryDir data_;
};
