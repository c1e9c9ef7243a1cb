/*
 * Owns one HTTP client and the four start-up exchanges built on it, and sends them in a fixed
 * order from start(): account, pictures, notice, then the logged upgrade check.
 */
#include "shell/tabs/MainTabsStartup.h"

#include "services/state/ServiceContext.h"

// Members are built in declaration order, and http_ is declared before the exchanges, so *http_
// exists when each one takes it.
MainTabsStartup::MainTabsStartup(const Uses& uses)
    : context_(uses.context),
      http_(std::make_unique<platform::HttpClient>()),
      account_(*http_, uses.context, uses.engine, uses.firstStart, uses.restartRequested),
      pictures_(*http_, uses.context),
      notice_(*http_, uses.context),
      upgrade_(*http_, services::UpgradeOffer::Hours::UpdateHoursOnly, uses.context, uses.upgradeAlerts) {}

void MainTabsStartup::start(QWidget* screen, std::function<void(const QString& sipphone)> onAccount) {
    account_.fetch(std::move(onAccount));
    pictures_.fetch();
    notice_.fetch(screen);
    context_.log(QStringLiteral("======软件自动更新检查====="));
    upgrade_.check();
}
