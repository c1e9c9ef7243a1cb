#pragma once
#include "platform/core/HttpClient.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/ViewControllerBase.h"
#include "shell/account/BandingDelegate.h"

#include <QPointer>
#include <optional>

class QLabel;
class QLineEdit;

// The account binding screen: the phone number and the password twice, sent
// to the business server's "login.php". A good reply stores the login keys
// (never the password) and tells the delegate, which then shows the main tabs.
class BangDing_ViewControl : public platform::ui::ViewControllerBase {
    Q_OBJECT
public:
    static constexpr int kPhoneFieldTag = 1000;
    static constexpr int kPhoneMaxLength = 13;  // 11 digits and two dashes
    static constexpr int kPasswordMaxLength = 18;

    explicit BangDing_ViewControl(QObject* parent = nullptr);
    ~BangDing_ViewControl() override;

    BandingDelegate* delegate() const { return delegate_; }
    // Not owned; may be none.
    void setDelegate(BandingDelegate* delegate) { delegate_ = delegate; }

    // The "绑定" button: validation, then the request.
    void dosend();
    void bindingWithWserName(const QString& phone, const QString& password);
    void loginSuccess(const platform::HttpResponse& response);
    void loginFail(const platform::HttpResponse& response);
    // An 11-digit mobile number of the accepted ranges, ASCII digits only.
    static bool checkTel(const QString& text);
    // Hands "tel:" and the customer-service number to the dialler.
    void CallKeFu();
    // Groups the phone number 3-4-4 with dashes while it is typed.
    void textFieldValueChanged(QLineEdit* field);

    QLineEdit* usernameField() const { return usernameField_; }
    QLineEdit* passwordField() const { return passwordField_; }
    QLineEdit* repasswordField() const { return repasswordField_; }
    QLabel* footerLabel() const { return footer_; }
    platform::ui::ProgressOverlay* HUD() const { return HUD_; }
    bool blnRequestBinding() const { return blnRequestBinding_; }
    QString nsStrUserPhoneNum() const { return nsStrUserPhoneNum_; }
    std::optional<QString> keFuCall() const { return keFuCall_; }

    // The "model" field: device name and system version, "%@,ios%.1f".
    static QString modelText();

protected:
    void viewDidLoad() override;

private:
    void initTextField();

    QLineEdit* usernameField_ = nullptr;
    QLineEdit* passwordField_ = nullptr;
    QLineEdit* repasswordField_ = nullptr;
    QLabel* footer_ = nullptr;
    QPointer<platform::ui::ProgressOverlay> HUD_;
    bool blnRequestBinding_ = false;
    int count_ = 0;
    std::optional<QString> keFuCall_;
    BandingDelegate* delegate_ = nullptr;
    QString nsStrUserPhoneNum_;
    QString nsStrPwd_;
    platform::HttpClient* http_;
};
