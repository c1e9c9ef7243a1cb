#pragma once
#include "platform/ui/SmsHandOff.h"
#include "platform/ui/ViewControllerBase.h"

#include <QStringList>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace platform::ui {

class MessageComposeViewController;

// How the composer ended, numbered as the phone platform numbers it.
enum class MessageComposeResult { Cancelled = 0, Sent = 1, Failed = 2 };

// Told once when the user cancels or sends; the delegate dismisses the composer.
class MessageComposeViewControllerDelegate {
public:
    virtual ~MessageComposeViewControllerDelegate() = default;
    virtual void messageComposeViewControllerDidFinishWithResult(MessageComposeViewController* controller,
                                                                 MessageComposeResult result) = 0;
};

// The SMS composer, presented modally: recipients, the body, "取消" and
// "发送". Sending hands the message to SmsHandOff's sender; the result is
// "sent" only when the sender accepted it.
class MessageComposeViewController : public ViewControllerBase {
    Q_OBJECT
public:
    explicit MessageComposeViewController(QObject* parent = nullptr);

    // Asks the current sender, never waiting: `then` learns on the thread
    // of `context` whether messages can be sent, at once when that is known,
    // else once the desktop has answered; screens take their "no SMS" path
    // when it is false.
    static void whenCanSendTextKnown(QObject* context, std::function<void(bool)> then);

    void setRecipients(const QStringList& recipients);
    QStringList recipients() const;
    void setBody(const QString& body);
    QString body() const;
    // Not owned; may be none (the composer then dismisses itself).
    void setMessageComposeDelegate(MessageComposeViewControllerDelegate* delegate) { delegate_ = delegate; }

    // The two buttons, as the user taps them.
    void cancel();
    void send();
    bool isFinished() const { return finished_; }

    QLineEdit* recipientsField() const { return recipientsField_; }
    QPlainTextEdit* bodyView() const { return bodyView_; }
    QLabel* titleLabel() const { return titleLabel_; }

protected:
    void viewDidLoad() override;

private:
    void finish(MessageComposeResult result);

    QStringList recipients_;
    bool recipientsEdited_ = false;
    QString body_;
    bool finished_ = false;
    MessageComposeViewControllerDelegate* delegate_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLineEdit* recipientsField_ = nullptr;
    QPlainTextEdit* bodyView_ = nullptr;
};

}  // namespace platform::ui
