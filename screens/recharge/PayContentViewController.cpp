/*
 * Runs the operator card form, where one mode number from ChongZhi_Type() picks the explanation
 * page, an operator's title and notes from kOperators, or the own-card text. viewDidLoad adds an
 * amount field to the shared form and limits all three fields to digits. ChongZhi sends the card
 * number, password and typed amount as "pay.php" with type mode + 1. The success and failure
 * handlers turn the button back on.
 */
#include "screens/recharge/PayContentViewController.h"

#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Toast.h"
#include "screens/recharge/CardRechargeReply.h"
#include "services/state/ServiceContext.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// One operator's title, carrier name and the digit counts quoted in its notes.
struct OperatorMode {
    const char* title;
    const char* carrier;
    int cardDigits;
    int passwordDigits;
};

// Modes 0, 1 and 3; mode 2 is the service's own card.
const OperatorMode kOperators[] = {
    {"中国移动充值", "中国移动", 17, 18},
    {"中国联通充值", "中国联通", 15, 19},
    {nullptr, nullptr, 0, 0},
    {"中国电信充值", "中国电信", 19, 18},
};

}  // namespace

PayContentViewController::PayContentViewController(const services::ServiceContext& context, QObject* parent)
    : CardFormBase(context, parent) {}

QString PayContentViewController::explanationText(const QString& softName) {
    // The same name fills all three placeholders.
    return QStringLiteral(
               "1、移动充值卡\n此卡为中国移动公司发行的神州行全国卡，卡号17位，密码18位。\n\n2、联通充值卡\n此卡为中国联通公司发行的联通一卡通卡，卡号15位，密码19位。\n\n3、电信充值卡\n此卡为中国电信公司发行，卡号19位，密码18位，卡号的第4位为1。\n\n4.%1充值卡\n此卡为%2独家发行，只能为%3账号充值，支持任意长度的卡号和密码。\n\n注：所有卡输入成功后，请等待3-5分钟后查询余额。充值无异议后，请再丢弃充值卡。")
        .arg(softName, softName, softName);
}

void PayContentViewController::viewDidLoad() {
    buildForm();
    textField3_ = addRow(label3_, QStringLiteral("充值卡金额:"), 167, 196);
    for (QLineEdit* field : {textField1(), textField2(), textField3_}) field->setInputMethodHints(Qt::ImhDigitsOnly);
    const int mode = ChongZhi_Type();
    const QString name = softName();
    // The explanation page returns before the recharge button is shown, so that mode has no
    // button.
    if (mode == kExplanationMode) {
        setTitle(QStringLiteral("充值说明"));
        buildExplanation();
        return;
    }
    // Index 2 has a null title, so mode 2, like any mode outside 0 to 3, gets the own-card text;
    // mode 1, for example, gives "中国联通充值" with 15 and 19 digits.
    if (mode >= 0 && mode < 4 && kOperators[mode].title) {
        const OperatorMode& op = kOperators[mode];
        setTitle(QString::fromUtf8(op.title));
        setNotes(
            QStringLiteral(
                "此卡为%1发行，卡号%2位，密码%3位。所填金额必须与充值卡面额一致，否则由此带来的损失，本公司概不负责。")
                .arg(QString::fromUtf8(op.carrier))
                .arg(op.cardDigits)
                .arg(op.passwordDigits));
    } else {
        setTitle(QStringLiteral("%1卡充值").arg(name));
        setNotes(QStringLiteral(
                     "此卡为%1独家发行，只能为%2账户充值。支持任意长度的卡号和密码。充值无异议后，再将充值卡丢弃。")
                     .arg(name, name));
    }
    showRechargeButton();
}

void PayContentViewController::buildExplanation() {
    using platform::ui::Screen;
    // The page hides the form under it: the phone's text view is white, and
    // its 80 points from the top of the screen are counted under the status
    // and navigation bars there, which lie above this view here.
    ShuoMing_View_ = new QWidget(view());
    ShuoMing_View_->setObjectName("ShuoMing_View");
    ShuoMing_View_->setAttribute(Qt::WA_StyledBackground);
    ShuoMing_View_->setStyleSheet("#ShuoMing_View { background: white; }");
    ShuoMing_View_->setGeometry(0, 0, Screen::width, Screen::height);
    auto* text = new platform::ui::Label(explanationText(softName()), ShuoMing_View_);
    text->setObjectName("explanationText");
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setTextInteractionFlags(Qt::NoTextInteraction);
    text->setStyleSheet("font-size: 13px; background: white; padding: 0 4px;");
    constexpr int kBarsAbove = 20 + Screen::navigationBarHeight;
    text->setGeometry(0, 80 - kBarsAbove, Screen::width, 487);
    ShuoMing_View_->show();
}

bool PayContentViewController::growsFor(const QLineEdit* field) const {
    // The amount field grows along with the password field; the card number field does not.
    return field == textField2() || field == textField3_;
}

void PayContentViewController::ChongZhi() {
    // One tap, one request: the button is off while the request runs.
    if (!rechargeButtonEnabled()) return;
    endEditing();
    // The account is checked before the button is turned off, so without an account the button
    // stays on.
    if (!checkBoundAccount()) return;
    showBusy();
    setRechargeButtonEnabled(false);
    http_->send(
        requests_.cardRecharge(QString::number(ChongZhi_Type() + 1), textField1()->text(), textField2()->text(), false,
                               textField3_->text()),
        [this](const platform::HttpResponse& r) { chongzhiSuccess(r); },
        [this](const platform::HttpResponse& r) { chongzhiFail(r); });
}

void PayContentViewController::chongzhiSuccess(const platform::HttpResponse& response) {
    hideBusy();
    setRechargeButtonEnabled(true);
    const QString reply = response.text();
    // An empty reply ends here, with the button already back on and no toast.
    if (reply.isEmpty()) return;
    context_.diagnose(QStringLiteral("充值的:%1").arg(reply));
    // This form keeps no certificate number.
    if (const auto toast = CardRechargeReply::read(reply).toast) platform::ui::Toast::show(*toast, view());
}

void PayContentViewController::chongzhiFail(const platform::HttpResponse& /*response*/) {
    hideBusy();
    setRechargeButtonEnabled(true);
    platform::ui::Toast::show(QStringLiteral("网络不通或者连接超时"), view());
}
