/*
 * Runs the card-recharge form in one of two modes read from ChongZhi_Type(). Mode 1 sends a
 * data-card recharge with the typed card number and password. Any other mode sends the service's
 * own card as "pay.php" type 3. viewDidLoad picks the title and notes by the mode once, and
 * ChongZhi picks the request by the same value. Each request's success and failure handlers hide
 * the busy indicator and turn the button back on, which is what lets the next tap through.
 */
#include "screens/recharge/DisPayContentViewController.h"

#include "platform/core/UserDefaults.h"
#include "platform/ui/Toast.h"
#include "screens/recharge/CardRechargeReply.h"
#include "services/state/BusinessRequest.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/ServiceContext.h"

#include <QLineEdit>

DisPayContentViewController::DisPayContentViewController(const services::ServiceContext& context, QObject* parent)
    : CardFormBase(context, parent) {}

void DisPayContentViewController::viewDidLoad() {
    buildForm();
    const QString name = softName();
    // Mode 1 gives the title "流量卡充值"; every other mode names the card after softName().
    if (ChongZhi_Type() == 1) {
        setTitle(QStringLiteral("%1卡充值").arg(QStringLiteral("流量")));
        setNotes(QStringLiteral("此卡为流量卡,支持任意长度的卡号和密码。充值无异议后，再将充值卡丢弃。"));
    } else {
        setTitle(QStringLiteral("%1卡充值").arg(name));
        setNotes(QStringLiteral(
                     "此卡为%1独家发行，只能为%2账户充值。支持任意长度的卡号和密码。充值无异议后，再将充值卡丢弃。")
                     .arg(name, name));
    }
    showRechargeButton();
}

// Answers true only for the card number and password fields, this form having no amount field.
bool DisPayContentViewController::growsFor(const QLineEdit* field) const {
    return field == textField1() || field == textField2();
}

void DisPayContentViewController::ChongZhi() {
    // A disabled button means a request is already out, so repeated taps send nothing more.
    if (!rechargeButtonEnabled()) return;
    endEditing();
    setRechargeButtonEnabled(false);
    // Without an account the button stays off until the form is opened again.
    if (!checkBoundAccount()) return;
    showBusy();
    if (ChongZhi_Type() == 1) {
        http_->send(
            requests_.dataCardRecharge(textField1()->text(), textField2()->text()),
            [this](const platform::HttpResponse& r) { liuliangchongzhiSuccess(r); },
            [this](const platform::HttpResponse& r) { liuliangchongzhiFail(r); });
        return;
    }
    http_->send(
        requests_.cardRecharge(QStringLiteral("3"), textField1()->text(), textField2()->text(), true,
                               QStringLiteral("10")),
        [this](const platform::HttpResponse& r) { chongzhiSuccess(r); },
        [this](const platform::HttpResponse& r) { chongzhiFail(r); });
}

void DisPayContentViewController::chongzhiSuccess(const platform::HttpResponse& response) {
    hideBusy();
    setRechargeButtonEnabled(true);
    const QString reply = response.text();
    context_.diagnose(QStringLiteral("充值的:%1").arg(reply));
    // A toast is shown only when the reply carries one, and a certificate number, when present, is
    // stored under CertNum and written out at once.
    const CardRechargeReply read = CardRechargeReply::read(reply);
    if (read.toast) platform::ui::Toast::show(*read.toast, view());
    if (read.certNumber) {
        platform::UserDefaults& defaults = context_.settings();
        defaults.setString(keys::CertNum, *read.certNumber);
        defaults.synchronize();
    }
}

void DisPayContentViewController::chongzhiFail(const platform::HttpResponse& /*response*/) {
    hideBusy();
    platform::ui::Toast::show(QStringLiteral("网络不通或者连接超时"), view());
    setRechargeButtonEnabled(true);
}

void DisPayContentViewController::liuliangchongzhiSuccess(const platform::HttpResponse& response) {
    hideBusy();
    setRechargeButtonEnabled(true);
    const QString reply = response.text();
    context_.diagnose(QStringLiteral("==流量充值回调====%1").arg(reply));
    // Only a reply that splits into exactly two fields shows its second field; with any other
    // count the reply is only logged.
    const QStringList fields = services::BusinessRequest::splitReply(reply);
    if (fields.size() == 2) platform::ui::Toast::show(fields.at(1), view());
}

// Shares the plain card's failure path: the same toast, and the button back on.
void DisPayContentViewController::liuliangchongzhiFail(const platform::HttpResponse& response) {
    chongzhiFail(response);
}
