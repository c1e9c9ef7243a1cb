#pragma once
#include "platform/core/HttpClient.h"
#include "screens/recharge/PayRequests.h"
#include "screens/recharge/RechargeTableCell.h"

#include <QPointer>
#include <memory>
#include <optional>
#include <utility>

class CellDelegate;
class QLabel;
class QLineEdit;
class QPushButton;

// The row under a recharge-card section: card number, card password, the
// button and the notes. It sends the recharge of its kind itself ("pay.php"
// for the four prepaid cards, the pay interface's "cardpay.php" for a data
// card) while the tab covers the screen, and gives up after the watchdog's
// period when no answer has come.
class ChildInputCell : public RechargeTableCell {
    Q_OBJECT
public:
    static constexpr int kWatchdogMs = 30000;

    // The requests are made for the context's subscriber.
    explicit ChildInputCell(const services::ServiceContext& context, QWidget* parent = nullptr);
    ~ChildInputCell() override;

    // The recharge kind. A cell given another kind while its request runs
    // lets go of that request: its answer reaches nobody.
    void setDataType(const QString& kind);
    QString nsStrType() const { return nsStrType_; }
    void setDelegate(CellDelegate* delegate) { delegate_ = delegate; }
    // Notes text with its red part; a height resizes the notes label.
    void setNotes(const QString& text, std::optional<std::pair<int, int>> redRange, std::optional<int> height);

    // Empties the card number and the card password.
    void clearInputs();

    QLineEdit* txtCard() const { return txtCard_; }
    QLineEdit* txtPassword() const { return txtPassword_; }
    QLabel* labFootInfo() const { return labFootInfo_; }
    QPushButton* button() const { return button_; }
    // A request is out and the watchdog runs.
    bool isWaiting() const { return watchdog_ != nullptr; }

    void btnOk_click();
    void chongZhi();
    void requestChongZhiHandle(const QString& type);
    void startTimer();
    void stopTimer();
    void downCount();
    void chongzhiSuccess(const platform::HttpResponse& response);
    void liuliangchongzhiSuccess(const platform::HttpResponse& response);
    void requestFail(const platform::HttpResponse& response);

    // The watchdog's period (tests shorten it); 30 seconds otherwise.
    static void setWatchdogMsForTesting(int milliseconds);

private:
    void send(const platform::HttpRequest& request, void (ChildInputCell::*onSuccess)(const platform::HttpResponse&));
    void detach();

    const services::ServiceContext& context_;
    const PayRequests requests_;
    QLineEdit* txtCard_;
    QLineEdit* txtPassword_;
    QPushButton* button_;
    QLabel* labFootInfo_;
    QString nsStrType_;
    CellDelegate* delegate_ = nullptr;
    std::unique_ptr<QObject> watchdog_;
    platform::HttpClient* requestChongZhi_;
};
