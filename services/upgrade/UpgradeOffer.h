#pragma once
#include "platform/core/HttpClient.h"

#include <QString>
#include <functional>

namespace services {

class ServiceContext;
class UpgradePresenter;

// The upgrade offer every tab makes: the check, whether to ask, and the
// link rule when the user takes the offer (only a web link is handed to the
// system; any other is told). What the user sees is the presenter's, given
// by the screen side. Which hours the question may come in is the asker's
// choice; the context gives the update address, the software's identity,
// the local time those hours are read on and the system log.
class UpgradeOffer {
public:
    enum class Hours {
        Any,
        UpdateHoursOnly,  // 8, 9, 15, 16, 20, 21 of the local day
    };
    // What the check came to, told before any alert shows.
    enum class Answer { Current, Offered, OfferWithoutLink, Failed };
    using Answered = std::function<void(Answer)>;

    UpgradeOffer(platform::HttpClient& http, Hours hours, const ServiceContext& context, UpgradePresenter& presenter);
    // A question still open goes with the offer.
    ~UpgradeOffer();
    UpgradeOffer(const UpgradeOffer&) = delete;
    UpgradeOffer& operator=(const UpgradeOffer&) = delete;

    // Sends the check; the question follows an offer made in its hours.
    void check(Answered answered = {});
    // The link of the last offer.
    QString link() const { return link_; }
    // The offer taken ("确定").
    void accept();

private:
    void answered(const platform::HttpResponse& response);

    platform::HttpClient& http_;
    Hours hours_;
    const ServiceContext& context_;
    UpgradePresenter& presenter_;
    Answered onAnswer_;
    QString link_;
};

}  // namespace services
