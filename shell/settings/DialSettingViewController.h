#pragma once
#include "platform/ui/ViewControllerBase.h"

namespace platform::ui {
class Switch;
}

// Two switches: the dial pad's key sounds ("swithState") and whether the
// user's own number is shown to the called party ("showNum"; off dials a
// leading 9). Read at each appearance, written at each change.
class DialSettingViewController : public platform::ui::ViewControllerBase {
    Q_OBJECT
public:
    explicit DialSettingViewController(QObject* parent = nullptr);

    platform::ui::Switch* switchSound() const { return switchSound_; }
    platform::ui::Switch* switchShowPhoneNum() const { return switchShowPhoneNum_; }

    void switchSound_click();
    void switchShowPhoneNum_click();

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    platform::ui::Switch* switchSound_ = nullptr;
    platform::ui::Switch* switchShowPhoneNum_ = nullptr;
};
