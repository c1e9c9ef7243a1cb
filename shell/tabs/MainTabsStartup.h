#pragma once
#include "platform/core/HttpClient.h"
#include "services/upgrade/UpgradeOffer.h"
#include "shell/tabs/AnswerPictures.h"
#include "shell/tabs/DirectDialAccount.h"
#include "shell/tabs/NoticeFeed.h"

#include <QDateTime>
#include <functional>
#include <memory>

class QWidget;

// The exchanges the main tab screen starts once it has loaded, in this
// order: the direct-dial account (and the engine start), the answer-screen
// pictures, the server notice and the upgrade check. They share one client,
// so none is answered after the screen that owns this is gone.
class MainTabsStartup {
public:
    struct Uses {
        // Its clock's local time decides the hours of the notice and the offer.
        const services::ServiceContext& context;
        CallEngine engine;
        FirstEngineStart& firstStart;
        // Whether the engine asked to be started again.
        std::function<bool()> restartRequested;
        services::UpgradePresenter& upgradeAlerts;
    };

    explicit MainTabsStartup(const Uses& uses);

    // The notice's alert goes over the screen; the account's SIP user to onAccount.
    void start(QWidget* screen, std::function<void(const QString& sipphone)> onAccount);
    bool hasPendingRequests() const { return http_->pendingCount() > 0; }

private:
    const services::ServiceContext& context_;
    std::unique_ptr<platform::HttpClient> http_;
    DirectDialAccount account_;
    AnswerPictures pictures_;
    NoticeFeed notice_;
    services::UpgradeOffer upgrade_;
};
