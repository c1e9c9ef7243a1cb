#include "screens/recharge/ChildInputCell.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/DelayScheduler.h"
#include "platform/ui/Label.h"
#include "platform/ui/Toast.h"
#include "screens/recharge/CellDelegate.h"
#include "screens/recharge/KeywordColour.h"
#include "services/state/BusinessRequest.h"
#include "services/state/ServiceContext.h"

#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
int g_watchdogMs = ChildInputCell::kWatchdogMs;
const QString kTopUpKind = QStringLiteral("流量充值");
}  // namespace

void ChildInputCell::setWatchdogMsForTesting(int milliseconds) {
    g_watchdogMs = milliseconds > 0 ? milliseconds : kWatchdogMs;
}

ChildInputCell::ChildInputCell(const services::ServiceContext& context, QWidget* parent)
    : RechargeTableCell(QStringLiteral("ChildInputCell"), parent),
      context_(context),
      requests_(context),
      txtCard_(new QLineEdit(this)),
      txtPassword_(new QLineEdit(this)),
      button_(new QPushButton(QStringLiteral("确认充值"), this)),
      labFootInfo_(new platform::ui::Label(this)),
      requestChongZhi_(new platform::HttpClient(this)) {
    setStyleSheet(
        "QLineEdit { font-size: 14px; border: 1px solid #b8b8b8; border-radius: 5px; padding: 0 6px;"
        " background: white; }"
        "QPushButton { font-size: 15px; color: white; background: #1f7fd8; border: none; border-radius: 5px; }"
        "QPushButton:pressed { background: #1a66ad; }");
    txtCard_->setObjectName("txtCard");
    txtCard_->setPlaceholderText(QStringLiteral("请输入卡号"));
    txtCard_->setGeometry(15, 8, 290, 30);
    txtPassword_->setObjectName("txtPassword");
    txtPassword_->setPlaceholderText(QStringLiteral("请输入密码"));
    txtPassword_->setGeometry(15, 44, 290, 30);
    button_->setObjectName("btnOk");
    button_->setGeometry(15, 80, 290, 32);
    labFootInfo_->setObjectName("labFootInfo");
    labFootInfo_->setWordWrap(true);
    labFootInfo_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    labFootInfo_->setStyleSheet("font-size: 11px; color: #555555;");
    labFootInfo_->setGeometry(15, 116, 290, 72);
    for (QLineEdit* field : {txtCard_, txtPassword_}) {
        connect(field, &QLineEdit::returnPressed, field, &QLineEdit::clearFocus);
    }
    connect(button_, &QPushButton::clicked, this, [this] { btnOk_click(); });
}

// Destroying the HTTP client drops the running request without an answer.
ChildInputCell::~ChildInputCell() = default;

void ChildInputCell::setDataType(const QString& kind) {
    if (kind != nsStrType_ && isWaiting()) detach();
    nsStrType_ = kind;
    qInfo().noquote() << QStringLiteral("ChildInputCell==setDataType===%1").arg(kind);
}

void ChildInputCell::clearInputs() {
    txtCard_->clear();
    txtPassword_->clear();
}

void ChildInputCell::setNotes(const QString& text, std::optional<std::pair<int, int>> redRange,
                              std::optional<int> height) {
    KeywordColour::show(labFootInfo_, text, redRange);
    if (height) {
        const QRect frame = labFootInfo_->geometry();
        labFootInfo_->setGeometry(frame.x(), frame.y(), frame.width(), *height);
    }
}

void ChildInputCell::btnOk_click() {
    for (QLineEdit* field : {txtCard_, txtPassword_}) {
        if (field->hasFocus()) field->clearFocus();
    }
    if (txtCard_->text().isEmpty()) {
        platform::ui::Toast::show(QStringLiteral("请输入卡号"));
        return;
    }
    if (txtPassword_->text().isEmpty()) {
        platform::ui::Toast::show(QStringLiteral("请输入密码"));
        return;
    }
    const QString carrier = requests_.carrierName();
    const QString number = context_.mobile();
    QString message = QStringLiteral("%1\n%2").arg(carrier, number);
    if (nsStrType_ == kTopUpKind)
        message =
            QStringLiteral("%1\n%2\n%3")
                .arg(carrier, number, QStringLiteral("\n(首次充值的号码，请先致电运营商，咨询能否使用流量叠加包)"));
    QPointer<ChildInputCell> self(this);
    auto* alert = new platform::ui::AlertView(QStringLiteral("提示："), message, QStringLiteral("确定"),
                                              {QStringLiteral("取消")}, [self](int index) {
                                                  if (self && index == 0) self->chongZhi();
                                              });
    alert->show();
}

void ChildInputCell::chongZhi() {
    if (isWaiting()) return;  // one request at a time per cell
    if (delegate_) delegate_->childInputCellQequest(QStringLiteral("正在充值,请稍候..."));
    if (const std::optional<QString> type = PayRequests::cardType(nsStrType_)) {
        requestChongZhiHandle(*type);
        return;
    }
    // Any other kind is the data top-up card.
    send(requests_.dataCardRecharge(txtCard_->text(), txtPassword_->text()), &ChildInputCell::liuliangchongzhiSuccess);
}

void ChildInputCell::requestChongZhiHandle(const QString& type) {
    send(requests_.cardRecharge(type, txtCard_->text(), txtPassword_->text(), true, QStringLiteral("10")),
         &ChildInputCell::chongzhiSuccess);
}

void ChildInputCell::send(const platform::HttpRequest& request,
                          void (ChildInputCell::*onSuccess)(const platform::HttpResponse&)) {
    requestChongZhi_->send(
        request, [this, onSuccess](const platform::HttpResponse& r) { (this->*onSuccess)(r); },
        [this](const platform::HttpResponse& r) { requestFail(r); });
    startTimer();
}

void ChildInputCell::startTimer() {
    if (watchdog_) return;
    watchdog_ = std::make_unique<QObject>();
    platform::ui::DelayScheduler::current().after(g_watchdogMs, watchdog_.get(), [this] { downCount(); });
}

void ChildInputCell::stopTimer() {
    watchdog_.reset();
}

void ChildInputCell::downCount() {
    qInfo().noquote() << QStringLiteral("====downCount===");
    stopTimer();
    if (delegate_) delegate_->childInputCellQequestSuccess();
    const bool running = requestChongZhi_->pendingCount() > 0;
    requestChongZhi_->cancelAll();
    platform::ui::Toast::show(QStringLiteral("网络不畅,连接超时!"));
    // A cancelled request reports itself as failed.
    if (running) requestFail(platform::HttpResponse{});
}

void ChildInputCell::chongzhiSuccess(const platform::HttpResponse& response) {
    stopTimer();
    if (delegate_) delegate_->childInputCellQequestSuccess();
    const QString reply = response.text();
    if (reply.isEmpty()) return;
    qInfo().noquote() << QStringLiteral("自家品牌充值回调结果===:%1").arg(reply);
    const QStringList fields = services::BusinessRequest::splitReply(reply);
    if (services::BusinessRequest::isSuccess(fields)) {
        platform::ui::Toast::show(QStringLiteral("充值成功"));
    } else if (fields.size() > 1) {
        platform::ui::Toast::show(fields.at(1));
    }
}

void ChildInputCell::liuliangchongzhiSuccess(const platform::HttpResponse& response) {
    stopTimer();
    if (delegate_) delegate_->childInputCellQequestSuccess();
    const QString reply = response.text();
    if (reply.isEmpty()) return;
    const QStringList fields = services::BusinessRequest::splitReply(reply);
    if (fields.size() != 2) return;
    txtCard_->clear();
    txtPassword_->clear();
    platform::ui::Toast::show(fields.at(1));
}

void ChildInputCell::requestFail(const platform::HttpResponse& /*response*/) {
    qInfo().noquote() << QStringLiteral("======requestFail======");
    stopTimer();
    if (delegate_) delegate_->childInputCellQequestFail();
    platform::ui::Toast::show(QStringLiteral("网络不通或者连接超时"));
}

void ChildInputCell::detach() {
    requestChongZhi_->cancelAll();
    stopTimer();
    // The tab's cover belongs to the request that is now dropped.
    if (delegate_) delegate_->childInputCellQequestFail();
}
