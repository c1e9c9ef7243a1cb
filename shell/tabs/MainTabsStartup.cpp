#include "shell/tabs/MainTabsStartup.h"

#include "services/state/GlobalVar.h"

MainTabsStartup::MainTabsStartup(const Uses& uses)
    : http_(std::make_unique<platform::HttpClient>()),
      account_(*http_, uses.settings, uses.state, uses.engine, uses.firstStart),
      pictures_(*http_, uses.settings),
      notice_(*http_, uses.clock),
      upgrade_(*http_, services::UpgradeOffer::Hours::UpdateHoursOnly, uses.clock, uses.upgradeAlerts) {}

void MainTabsStartup::start(QWidget* screen, std::function<void(const QString& sipphone)> onAccount) {
    account_.fetch(std::move(onAccount));
    pictures_.fetch();
    notice_.fetch(screen);
    services::GlobalVar::writeToTheSystemLog(QStringLiteral("======软件自动更新检查====="));
    upgrade_.check();
}
