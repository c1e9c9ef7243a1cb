#pragma once
#include "platform/core/HttpClient.h"
#include "platform/ui/ViewControllerBase.h"
#include "screens/more/BalanceQuery.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class GroupedMenuView;
#include "platform/ui/ProgressOverlay.h"

class QWidget;

namespace platform::ui {
class TabBarController;
}  // namespace platform::ui

// The More tab: a grouped menu whose row titles are also the commands
// (information pages, balance, password change, log-out, upgrade, web site,
// QR card, settings, history), and the customer-service call. The tab draws:
// the menu, the progress and balance overlays, the dialogs and the QR card
// over the tab bar. The work behind the rows is its collaborators':
// InfoPageRequest (the page request and its reply), BalanceQuery (the
// balance request, its log lines and its answer), AccountLogout, ServiceLinks
// (web site and customer-service addresses) and MoreScreens (the screens it
// opens and the application's hooks).
class MoreViewController : public platform::ui::ViewControllerBase {
    Q_OBJECT
public:
    explicit MoreViewController(QObject* parent = nullptr);

    // The menu as built when the view loaded.
    const QList<QStringList>& rows() const { return rows_; }
    GroupedMenuView* dataTableView() const { return dataTableView_; }
    void didSelectRow(int section, int row);

    void queryMore(int type);
    void getMsgSuccess1(int type, const platform::HttpResponse& response);
    void getMsgFail(const platform::HttpResponse& response);
    // The page text of a reply without the server's "\n" stretches.
    static QString NSScanner(const QString& text);

    void queryMoney();
    void checkBalanceSuccess(const platform::HttpResponse& response);
    void checkBalanceFail(const platform::HttpResponse& response);
    void ShowYuE(const QString& text);

    void updateVersion();
    void updateSuccess(const platform::HttpResponse& response);
    void updateFail(const platform::HttpResponse& response);
    QString updateUrl() const { return updateUrl_; }

    void showInfo(const QString& text);
    void ClearHUD();
    platform::ui::ProgressOverlay* HUD() const { return HUD_; }

    bool hasPendingRequests() const { return http_->pendingCount() > 0; }

    void CallKeFu();
    void confirmLogout();
    void logout();
    void visitWebsite();
    // "webAdd" as an address: "http://" put in front unless it has a scheme.
    static QString websiteAddress(const QString& webAdd);

    void showQrCard();
    void viewRemove();
    QWidget* mingpianView() const { return mingpianView_; }

    static constexpr int kLogoutAlertTag = 100;
    static constexpr int kUpdateAlertTag = 200;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void pushScreen(platform::ui::ViewControllerBase* screen);
    void hideTabBarController(platform::ui::TabBarController* tabs);
    void showTabBarController(platform::ui::TabBarController* tabs);
    bool requireAccount();

    GroupedMenuView* dataTableView_ = nullptr;
    QList<QStringList> rows_;
    QString updateUrl_;
    QPointer<QWidget> mingpianView_;
    int menuScrollBeforeCard_ = 0;
    QPointer<platform::ui::ProgressOverlay> HUD_;
    platform::HttpClient* http_;
    BalanceQuery balance_;
};
