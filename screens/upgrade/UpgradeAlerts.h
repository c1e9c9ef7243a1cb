#pragma once
#include "services/upgrade/UpgradePresenter.h"

#include <QPointer>
#include <functional>

class QWidget;

namespace platform::ui {
class AlertView;
}

// The upgrade offer as the user meets it: the alert "更新" with "确定" and
// "取消", and the hand-off of the link or the toast that nothing opens it,
// over the screen that makes the offer (the key window when there is none).
// A new question takes the place of one still open.
class UpgradeAlerts : public services::UpgradePresenter {
public:
    static constexpr int kAlertTag = 200;

    explicit UpgradeAlerts(std::function<QWidget*()> screen);
    ~UpgradeAlerts() override;
    UpgradeAlerts(const UpgradeAlerts&) = delete;
    UpgradeAlerts& operator=(const UpgradeAlerts&) = delete;

    void askToUpdate(std::function<void()> accepted) override;
    void openLink(const QString& link) override;
    void tellNotOpened(const QString& link) override;
    void withdraw() override;

private:
    std::function<QWidget*()> screen_;
    QPointer<platform::ui::AlertView> alert_;
};
