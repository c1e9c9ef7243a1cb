#pragma once
#include "platform/ui/MessageComposeViewController.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/ViewControllerBase.h"
#include "services/net/NewNetWork.h"

#include <QPointer>
#include <functional>

class QLineEdit;
class QPushButton;

// The password recovery screen "短信取回密码". The user proves control of the
// phone by sending a four-digit code drawn here in an SMS and typing it back;
// then "getpass.php" asks the service to send account and password by SMS
// to the typed number. No screen opens it; push it on a navigation stack:
//
//   navigationController()->pushViewController(new FindPwdViewController, true);
class FindPwdViewController : public platform::ui::ViewControllerBase,
                              public platform::ui::MessageComposeViewControllerDelegate,
                              public services::newNetWorkDelegate {
    Q_OBJECT
public:
    static constexpr int kPhoneFieldTag = 100;
    static constexpr int kCodeFieldTag = 9000;
    // One decimal digit, 0 to 9, per call.
    using DigitSource = std::function<int()>;

    explicit FindPwdViewController(QObject* parent = nullptr);
    ~FindPwdViewController() override;

    // Tests draw the codes themselves; the default is the system's random source.
    void setDigitSource(DigitSource source) { digits_ = std::move(source); }
    static QString drawCode(const DigitSource& digit);

    // "确 定": checks and sends the request.
    void dosend();
    // "获取验证码": asks before opening the SMS composer.
    void ShowTiShi();
    void showMessageView(const QString& recipient);
    void messageComposeViewControllerDidFinishWithResult(platform::ui::MessageComposeViewController* controller,
                                                         platform::ui::MessageComposeResult result) override;
    void getTheAnalysizeResults(const QString& reply) override;
    void getFailResults(const QString& failure) override;
    void getEmptyResults() override;
    void returntoFrontView();
    void poptoParent();

    // "mobile=…&softid=…&KEY&md5=…&multiAgent=…&apiurl=…&apn=…", every value
    // percent-encoded so a typed "&" or "=" cannot add a field.
    static QByteArray requestBody(const QString& phone);

    QLineEdit* usernameField() const { return usernameField_; }
    QLineEdit* codeField() const { return codeField_; }
    QPushButton* codeButton() const { return codeButton_; }
    platform::ui::ProgressOverlay* HUD() const { return HUD_; }
    services::NewNetWork* net_work() const { return net_work_; }

protected:
    void viewDidLoad() override;

private:
    void initTextField();
    void endRequest();
    void presentComposer(const QString& recipient);

    QLineEdit* usernameField_ = nullptr;
    QLineEdit* codeField_ = nullptr;
    QPushButton* codeButton_ = nullptr;
    QPointer<platform::ui::ProgressOverlay> HUD_;
    QPointer<services::NewNetWork> net_work_;
    DigitSource digits_;
};
