#pragma once
#include "platform/ui/ViewControllerBase.h"
#include "shell/call/CallSession.h"
#include "shell/call/CallType.h"

#include <QString>

class QLabel;
class QPushButton;
class CallAdStrip;
class StatusLine;

// The screen a call runs in: it draws the session's status, the called
// party, the ad strip and the hang-up button, forwards the hang-up to the
// session and closes when the session finishes.
class CallViewController : public platform::ui::ViewControllerBase {
    Q_OBJECT
public:
    // Takes the session over; it starts when the screen is built.
    CallViewController(CallSession* session, const QString& name, QObject* parent = nullptr);
    ~CallViewController() override;

    CallSession* session() const { return session_; }
    QString number() const;
    CallType dialType() const;
    QString name() const { return name_; }
    // The status as the session gives it; statusLabel() draws it fitted.
    QString statusText() const;
    bool isClockRunning() const;
    QLabel* statusLabel() const;
    QPushButton* hangUpButton() const { return hangUp_; }
    CallAdStrip* adStrip() const { return adStrip_; }

    // The hang-up button's action.
    void callBack();

    // The screens currently open (for tests and the application delegate).
    static QList<CallViewController*> openScreens();

protected:
    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;

private:
    void close(bool animated);

    CallSession* session_;
    QString name_;
    StatusLine* labStatus_ = nullptr;
    QPushButton* hangUp_ = nullptr;
    CallAdStrip* adStrip_ = nullptr;
    bool closing_ = false;
};
