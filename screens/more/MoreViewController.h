#pragma once
#include "platform/core/HttpClient.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/ViewControllerBase.h"
#include "screens/more/AccountLogout.h"
#include "screens/more/BalanceQuery.h"
#include "screens/more/InfoPageRequest.h"
#include "screens/more/MoreMenu.h"
#include "screens/more/MoreScreens.h"
#include "screens/more/ServiceLinks.h"
#include "screens/upgrade/UpgradeAlerts.h"
#include "services/upgrade/UpgradeOffer.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class GroupedMenuView;
class QWidget;

namespace platform::ui {
class TabBarController;
}  // namespace platform::ui

// The More tab: a grouped menu whose rows each run their command (MoreMenu),
// and the customer-service call. The tab draws the menu, the progress and
// balance overlays, the log-out dialog and the QR card over the tab bar,
// and forwards the taps; the work is its collaborators': InfoPageRequest,
// BalanceQuery and UpgradeOffer over the tab's own client (so no answer
// reaches a tab that is gone; the offer shows itself through the tab's
// UpgradeAlerts), all three on the service context, and, from whoever
// builds the tab, that context, AccountLogout, ServiceLinks and MoreScreens.
class MoreViewController : public platform::ui::ViewControllerBase {
    Q_OBJECT
public:
    MoreViewController(const services::ServiceContext& context, MoreScreens screens, AccountLogout logout,
                       ServiceLinks links, QObject* parent = nullptr);

    // The menu's titles as built when the view loaded.
    const QList<QStringList>& rows() const { return titles_; }
    GroupedMenuView* dataTableView() const { return dataTableView_; }
    void didSelectRow(int section, int row);

    void queryMore(int type);
    void getMsgSuccess1(int type, const platform::HttpResponse& response);
    void getMsgFail(const platform::HttpResponse& response);

    void queryMoney();
    void checkBalanceSuccess(const platform::HttpResponse& response);
    void checkBalanceFail(const platform::HttpResponse& response);
    void ShowYuE(const QString& text);

    void updateVersion();
    QString updateUrl() const { return upgrade_.link(); }

    void showInfo(const QString& text);
    void ClearHUD();
    platform::ui::ProgressOverlay* HUD() const { return HUD_; }

    bool hasPendingRequests() const { return http_->pendingCount() > 0; }

    void CallKeFu();
    void confirmLogout();
    void visitWebsite();

    void showQrCard();
    void viewRemove();
    QWidget* mingpianView() const { return mingpianView_; }

    static constexpr int kLogoutAlertTag = 100;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void upgradeAnswered(services::UpgradeOffer::Answer answer);
    void pushScreen(platform::ui::ViewControllerBase* screen);
    void setTabBarHidden(bool hidden);
    bool requireAccount();

    const services::ServiceContext& context_;
    MoreScreens screens_;
    AccountLogout logout_;
    ServiceLinks links_;
    platform::HttpClient* http_;
    InfoPageRequest pages_;
    BalanceQuery balance_;
    UpgradeAlerts upgradeAlerts_;
    services::UpgradeOffer upgrade_;
    GroupedMenuView* dataTableView_ = nullptr;
    MoreMenu::Sections menu_;
    QList<QStringList> titles_;
    QPointer<QWidget> mingpianView_;
    int menuScrollBeforeCard_ = 0;
    QPointer<platform::ui::ProgressOverlay> HUD_;
};
