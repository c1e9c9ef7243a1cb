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
        platform::UserDefaults& settings;
        services::GlobalVar& state;
        CallEngine engine;
        FirstEngineStart& firstStart;
        std::function<QDateTime()> clock;  // local time, for the hours of the notice and the offer
        services::UpgradePresenter& upgradeAlerts;
    };

    explicit MainTabsStartup(const Uses& uses);

    // The notice's alert goes over the screen; the account's SIP user to onAccount.
    void start(QWidget* screen, std::function<void(const QString& sipphone)> onAccount);
    bool hasPendingRequests() const { return http_->pendingCount() > 0; }

private:
    std::unique_ptr<platform::HttpClient> http_;
    DirectDialAccount account_;
    AnswerPictures pictures_;
    NoticeFeed notice_;
    services::UpgradeOffer upgrade_;
};
