#include "screens/recharge/ChildCell.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/FittingLabel.h"
#include "platform/ui/Toast.h"
#include "screens/recharge/CellDelegate.h"
#include "services/state/BusinessRequest.h"
#include "services/state/ServiceContext.h"

#include <QLabel>

ChildCell::ChildCell(const services::ServiceContext& context, QWidget* parent)
    : RechargeTableCell(QStringLiteral("ChildCell"), parent),
      context_(context),
      requests_(context),
      lab_(new platform::ui::FittingLabel(this)),
      http_(new platform::HttpClient(this)) {
    lab_->setObjectName("lab");
    // A long package title shrinks, and ends in "…" only past the smallest size.
    lab_->setGeometry(48, 0, 240, 40);
    lab_->setStyleSheet("font-size: 15px; color: #1f7fd8;");
    auto* line = new QWidget(this);
    line->setStyleSheet("background: #e0e0e0;");
    line->setGeometry(48, 39, 320, 1);
}

// Destroying the HTTP client drops a running exchange without an answer.
ChildCell::~ChildCell() {
    delete confirmation_;
}

void ChildCell::setItemId(const QString& itemId) {
    if (itemId != itemId_ && isExchanging()) {
        http_->cancelAll();
        if (delegate_) delegate_->childInputCellQequestFail();
    }
    itemId_ = itemId;
}

bool ChildCell::isSelected() {
    const bool selected = RechargeTableCell::isSelected();
    if (confirmation_) return selected;  // one confirmation at a time
    const QString message = QStringLiteral("%1\n%2\n%3").arg(requests_.carrierName(), context_.mobile(), info_);
    QPointer<ChildCell> self(this);
    const QString flowId = itemId_;
    confirmation_ = new platform::ui::AlertView(QStringLiteral("提示："), message, QStringLiteral("现在兑换"),
                                                {QStringLiteral("取消")}, [self, flowId](int index) {
                                                    if (!self) return;
                                                    self->confirmation_ = nullptr;
                                                    if (index == 0) self->huafeiChangeLiuliang(flowId);
                                                });
    confirmation_->show();
    return selected;
}

void ChildCell::huafeiChangeLiuliang(const QString& flowId) {
    if (delegate_) delegate_->childInputCellQequest(QStringLiteral("正在充流量,请稍候..."));
    http_->send(
        requests_.exchange(flowId), [this](const platform::HttpResponse& r) { huafeiChangeLiuliangSuccess(r); },
        [this](const platform::HttpResponse& r) { huafeiChangeLiuliangFail(r); });
}

void ChildCell::huafeiChangeLiuliangSuccess(const platform::HttpResponse& response) {
    if (delegate_) delegate_->childInputCellQequestSuccess();
    const QStringList fields = services::BusinessRequest::splitReply(response.text());
    if (fields.size() > 1) platform::ui::Toast::show(fields.at(1));
}

void ChildCell::huafeiChangeLiuliangFail(const platform::HttpResponse& /*response*/) {
    if (delegate_) delegate_->childInputCellQequestFail();
    platform::ui::Toast::show(QStringLiteral("网络不通或者连接超时"));
}
