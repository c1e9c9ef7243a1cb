#pragma once
#include "platform/core/HttpClient.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/ViewControllerBase.h"

#include <QPointer>

class QLineEdit;

// The password change screen: the old password and the new one twice, sent
// to the business server's "modipass.php" for the bound number. Nothing is
// stored: the server judges the old password and keeps the new one.
//
//   navigationController()->pushViewController(new ModiPwdViewController, true);
class ModiPwdViewController : public platform::ui::ViewControllerBase {
    Q_OBJECT
public:
    static constexpr int kFieldTag = 100;

    explicit ModiPwdViewController(QObject* parent = nullptr);
    ~ModiPwdViewController() override;

    // The "修改" button: checks, then the request.
    void dosend();
    void modiSuccess(const platform::HttpResponse& response);
    void modiFail(const platform::HttpResponse& response);
    // Both go back to the previous screen.
    void returntoFrontView();
    void poptoParent();

    QLineEdit* usernameField() const { return usernameField_; }      // old password
    QLineEdit* passwordField() const { return passwordField_; }      // new password
    QLineEdit* repasswordField() const { return repasswordField_; }  // new password again
    platform::ui::ProgressOverlay* HUD() const { return HUD_; }
    bool isSending() const { return sending_; }

protected:
    void viewDidLoad() override;

private:
    void initTextField();

    QLineEdit* usernameField_ = nullptr;
    QLineEdit* passwordField_ = nullptr;
    QLineEdit* repasswordField_ = nullptr;
    QPointer<platform::ui::ProgressOverlay> HUD_;
    bool sending_ = false;
    platform::HttpClient* http_;
};
