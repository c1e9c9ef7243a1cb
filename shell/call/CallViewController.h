#pragma once
#include "platform/core/NotificationCenter.h"
#include "platform/ui/ViewControllerBase.h"
#include "shell/call/AdPager.h"

#include <QString>
#include <memory>

class QLabel;
class QPushButton;
class CallAdStrip;
class CallBackRequest;
class CallBackRingTone;
class CallDurationClock;

// The screen a call runs in. It draws the status line, the called party and
// the hang-up button, places the call and follows it; the work behind is
// done by collaborators. A direct call goes to the engine after half a
// second and the screen follows the engine's call states, showing the
// running time of CallDurationClock once answered. A call-back asks the
// business server to ring both parties (CallBackRequest) while
// CallBackRingTone plays. CallAdStrip shows the ads on the background.
class CallViewController : public platform::ui::ViewControllerBase {
    Q_OBJECT
public:
    static constexpr int kCallDelayMs = 500;
    static constexpr int kAdPageMs = AdPager::kTurnMs;
    static constexpr int kMaxAdPages = AdPager::kMaxPages;

    // Composes the dialled number and presents a new screen from the main
    // tab screen. The second form leaves the call type at 0 (direct).
    static void callWithNumber(const QString& number, const QString& name, int dialType);
    static void callWithNumber(const QString& number, const QString& name);

    CallViewController(const QString& number, const QString& callNum, const QString& name, int dialType,
                       QObject* parent = nullptr);
    ~CallViewController() override;

    QString number() const { return number_; }
    QString callNum() const { return callNum_; }
    QString name() const { return name_; }
    int dialType() const { return dialType_; }
    QString statusText() const;
    QLabel* statusLabel() const { return labStatus_; }
    QPushButton* hangUpButton() const { return hangUp_; }
    bool isClockRunning() const;
    int adPageCount() const;
    // The page the ad strip settles on.
    int currentAdPage() const;
    int adPicturesShown() const;

    // The hang-up button's action.
    void callBack();
    // Call-back reply and transport failure.
    void oncallSuccess(const QString& reply);
    void oncallFail();
    // The server would not ring the parties: the ring tone stops and the
    // status line shows the server's reason, or the network text without one.
    void oncallRefused(const QString& reason);
    // One state of the engine's invitation, on the main thread.
    void applyCallState(int state);
    // Ad reply of tag "getAdv".
    void requestAdvSuccess(const QString& reply);
    void scrollToNextPage();

    // The screens currently open (for tests and the application delegate).
    static QList<CallViewController*> openScreens();

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    void call();
    void startCallBackRequest();
    void stopObserving();
    void createTimer();
    void clearnTimer();
    void calculateCallTime();
    void close(bool animated);
    void stopPaging();

    QString number_;
    QString callNum_;
    QString name_;
    int dialType_ = 0;

    QLabel* labStatus_ = nullptr;
    QPushButton* hangUp_ = nullptr;
    QWidget* bg_ = nullptr;

    CallBackRequest* callBackRequest_ = nullptr;
    CallDurationClock* clock_ = nullptr;
    CallAdStrip* adStrip_ = nullptr;
    CallBackRingTone* ring_ = nullptr;

    std::optional<platform::NotificationCenter::Token> observer_;
    // Counts pending delayed work; a new value makes older work void.
    int callGeneration_ = 0;
    bool closing_ = false;
};
