#pragma once
#include "screens/recharge/CardFormBase.h"

// The form for an operator's prepaid card (modes 0 mobile, 1 unicom, 3
// telecom), the service's own card sent the operator way (mode 2), or the
// page that explains the card kinds (mode 4). It sends "pay.php" with the
// type mode + 1, the amount as typed and no "cert".
class PayContentViewController : public CardFormBase {
    Q_OBJECT
public:
    static constexpr int kExplanationMode = 4;

    explicit PayContentViewController(const services::ServiceContext& context, QObject* parent = nullptr);

    QLabel* label3() const { return label3_; }
    QLineEdit* textField3() const { return textField3_; }
    QWidget* ShuoMing_View() const { return ShuoMing_View_; }
    bool rechargeEnabled() const { return rechargeButtonEnabled(); }

    void ChongZhi() override;
    void chongzhiSuccess(const platform::HttpResponse& response);
    void chongzhiFail(const platform::HttpResponse& response);

    // The explanation page's text for a service name.
    static QString explanationText(const QString& softName);

protected:
    void viewDidLoad() override;
    bool growsFor(const QLineEdit* field) const override;

private:
    void buildExplanation();

    QLabel* label3_ = nullptr;
    QLineEdit* textField3_ = nullptr;
    QWidget* ShuoMing_View_ = nullptr;
};
