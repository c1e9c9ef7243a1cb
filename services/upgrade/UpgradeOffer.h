#pragma once
#include "platform/core/HttpClient.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <functional>

class QWidget;

namespace platform::ui {
class AlertView;
}

namespace services {

// The upgrade offer every tab makes: the check, the "更新" alert, and the
// link rule when the user takes the offer (only a web link is handed to the
// system; any other, or one no program takes, is told in a toast over the
// screen). Which hours the alert may show in is the asker's choice.
class UpgradeOffer {
public:
    enum class Hours {
        Any,
        UpdateHoursOnly,  // 8, 9, 15, 16, 20, 21 of the local day
    };
    // What the check came to, told before any alert shows.
    enum class Answer { Current, Offered, OfferWithoutLink, Failed };
    using Answered = std::function<void(Answer)>;

    UpgradeOffer(platform::HttpClient& http, Hours hours, std::function<QDateTime()> clock);
    // An alert still open goes with the offer.
    ~UpgradeOffer();
    UpgradeOffer(const UpgradeOffer&) = delete;
    UpgradeOffer& operator=(const UpgradeOffer&) = delete;

    // Sends the check; the alert and toasts go over the screen.
    void check(QWidget* screen, Answered answered = {});
    // The link of the last offer.
    QString link() const { return link_; }
    // The offer taken ("确定").
    void accept();

    static constexpr int kAlertTag = 200;

private:
    void answered(const platform::HttpResponse& response);

    platform::HttpClient& http_;
    Hours hours_;
    std::function<QDateTime()> clock_;
    QPointer<QWidget> screen_;
    Answered onAnswer_;
    QString link_;
    QPointer<platform::ui::AlertView> alert_;
};

}  // namespace services
