#include "screens/upgrade/UpgradeAlerts.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/Toast.h"
#include "platform/ui/UrlOpener.h"

#include <QWidget>

UpgradeAlerts::UpgradeAlerts(std::function<QWidget*()> screen) : screen_(std::move(screen)) {}

UpgradeAlerts::~UpgradeAlerts() {
    withdraw();
}

void UpgradeAlerts::askToUpdate(std::function<void()> accepted) {
    auto* alert = new platform::ui::AlertView(QStringLiteral("更新"), QStringLiteral("发现新版本，需要更新吗？"),
                                              QString(), {QStringLiteral("确定"), QStringLiteral("取消")},
                                              [accepted = std::move(accepted)](int index) {
                                                  if (index == 0) accepted();
                                              });
    alert->setTag(kAlertTag);
    withdraw();
    alert_ = alert;
    alert->show();
}

void UpgradeAlerts::openLink(const QString& link) {
    platform::ui::UrlOpener::openOrTell(link, screen_ ? screen_() : nullptr);
}

void UpgradeAlerts::tellNotOpened(const QString& link) {
    platform::ui::Toast::show(QStringLiteral("没有可以打开 %1 的程序").arg(link), screen_ ? screen_() : nullptr);
}

void UpgradeAlerts::withdraw() {
    delete alert_.data();
}
