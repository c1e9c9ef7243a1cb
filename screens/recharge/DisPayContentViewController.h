#pragma once
#include "screens/recharge/CardFormBase.h"

// The form for the service's own prepaid card (mode 0, "pay.php" type 3) or
// a data card (mode 1, the pay interface's "cardpay.php"). Its "充值" button
// is disabled from the tap until the request ends.
class DisPayContentViewController : public CardFormBase {
    Q_OBJECT
public:
    explicit DisPayContentViewController(const services::ServiceContext& context, QObject* parent = nullptr);

    bool rechargeEnabled() const { return rechargeButtonEnabled(); }
    void ChongZhi() override;
    void chongzhiSuccess(const platform::HttpResponse& response);
    void chongzhiFail(const platform::HttpResponse& response);
    void liuliangchongzhiSuccess(const platform::HttpResponse& response);
    void liuliangchongzhiFail(const platform::HttpResponse& response);

protected:
    void viewDidLoad() override;
    bool growsFor(const QLineEdit* field) const override;
};
