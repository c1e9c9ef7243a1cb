#pragma once
#include "platform/core/HttpClient.h"
#include "screens/recharge/PayRequests.h"
#include "screens/recharge/RechargeTableCell.h"

#include <QPointer>

class CellDelegate;
class QLabel;

namespace platform::ui {
class AlertView;
}

// A data package of the "兑换流量" section. A tap asks for confirmation;
// confirming exchanges call credit for the package on the user's own number.
class ChildCell : public RechargeTableCell {
    Q_OBJECT
public:
    // The exchange is made for the context's subscriber.
    explicit ChildCell(const services::ServiceContext& context, QWidget* parent = nullptr);
    ~ChildCell() override;

    // The package id; a cell given another package while its exchange runs
    // lets go of it, so the answer reaches nobody.
    void setItemId(const QString& itemId);
    QString itemId() const { return itemId_; }
    void setInfo(const QString& info) { info_ = info; }
    QString info() const { return info_; }
    QLabel* lab() const { return lab_; }
    void setDelegate(CellDelegate* delegate) { delegate_ = delegate; }

    // Asked by the table once per tap: shows the confirmation.
    bool isSelected() override;
    void huafeiChangeLiuliang(const QString& flowId);
    void huafeiChangeLiuliangSuccess(const platform::HttpResponse& response);
    void huafeiChangeLiuliangFail(const platform::HttpResponse& response);
    bool isExchanging() const { return http_->pendingCount() > 0; }

private:
    const services::ServiceContext& context_;
    const PayRequests requests_;
    QLabel* lab_;
    QString itemId_;
    QString info_;
    CellDelegate* delegate_ = nullptr;
    QPointer<platform::ui::AlertView> confirmation_;
    platform::HttpClient* http_;
};
