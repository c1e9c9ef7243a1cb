#pragma once
#include "platform/ui/ViewControllerBase.h"
#include "shell/app/BandingDelegate.h"

// The account binding screen: phone number and password, bound with the
// service. The application shows it inside a navigation controller while no
// account is bound.
class BangDing_ViewControl : public platform::ui::ViewControllerBase {
    Q_OBJECT
public:
    explicit BangDing_ViewControl(QObject* parent = nullptr);

    BandingDelegate* delegate() const { return delegate_; }
    void setDelegate(BandingDelegate* delegate) { delegate_ = delegate; }

protected:
    void viewDidLoad() override;

private:
    BandingDelegate* delegate_ = nullptr;
};
