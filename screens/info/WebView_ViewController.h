#pragma once
#include "platform/core/HttpClient.h"
#include "platform/ui/MessageComposeViewController.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/ViewControllerBase.h"

#include <QPointer>

class QLineEdit;
class QTextEdit;

// One information page of the More tab: the text the business server gave
// for it, read-only. The invitation page also offers "现在推荐": the user
// types a friend's number, the SMS composer opens with the invitation text
// addressed to it, and the invitation is reported with "recom.php".
//
//   auto* page = new WebView_ViewController(QStringLiteral("好友推荐"), text, true);
//   navigationController()->pushViewController(page, true);
class WebView_ViewController : public platform::ui::ViewControllerBase,
                               public platform::ui::MessageComposeViewControllerDelegate {
    Q_OBJECT
public:
    static constexpr int kDimViewTag = 8890;

    explicit WebView_ViewController(QObject* parent = nullptr);
    // Title, page text and whether to offer the invitation, all set before the view loads.
    WebView_ViewController(const QString& title, const QString& content, bool showTuiJianButton,
                           QObject* parent = nullptr);
    ~WebView_ViewController() override;

    QString Content() const { return Content_; }
    void setContent(const QString& content) { Content_ = content; }
    bool ShowTuiJian_Btn() const { return ShowTuiJian_Btn_; }
    void setShowTuiJian_Btn(bool show) { ShowTuiJian_Btn_ = show; }

    QTextEdit* Siliwen_Text() const { return Siliwen_Text_; }
    QWidget* TuiJian_View() const { return TuiJian_View_; }
    QLineEdit* TuiJian_Text() const { return TuiJian_Text_; }
    // The dimming view while the panel is open, else none.
    QWidget* dimView() const;

    void ShowTuiJianView();
    void CancelSMS();
    void SendSMS();
    void showMessageView(const QString& number);
    void tuijianSuccess(const platform::HttpResponse& response);
    void tuijianFail(const platform::HttpResponse& response);
    void messageComposeViewControllerDidFinishWithResult(platform::ui::MessageComposeViewController* controller,
                                                         platform::ui::MessageComposeResult result) override;
    void alertWithTitle(const QString& title, const QString& message);

    // The invitation text: "tuijianContent" when stored, else the built-in one.
    static QString invitationText();

protected:
    void viewDidLoad() override;

private:
    void buildPanel(QWidget* page);
    void presentComposer(const QString& number);
    void sendReport(const QString& friendNumber);

    QString Content_;
    bool ShowTuiJian_Btn_ = false;
    QTextEdit* Siliwen_Text_ = nullptr;
    QWidget* TuiJian_View_ = nullptr;
    QLineEdit* TuiJian_Text_ = nullptr;
    QPointer<QWidget> dim_;
    // Turns while the desktop is asked whether anything sends messages.
    QPointer<platform::ui::ProgressOverlay> waitingWheel_;
    platform::HttpClient* http_;
};
