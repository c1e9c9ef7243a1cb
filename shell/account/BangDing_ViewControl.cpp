#include "shell/account/BangDing_ViewControl.h"

#include "platform/ui/Label.h"
#include "shell/account/ChangeLimit.h"

#include "platform/core/Bundle.h"
#include "platform/core/DeviceInfo.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Toast.h"
#include "platform/ui/UrlOpener.h"
#include "services/state/BusinessRequest.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/GlobalVar.h"
#include "services/state/NumberText.h"
#include "services/state/SignedRequest.h"
#include "shell/account/GroupedForm.h"

#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

BangDing_ViewControl::BangDing_ViewControl(QObject* parent)
    : platform::ui::ViewControllerBase(parent), http_(new platform::HttpClient(this)) {
    setTitle(QStringLiteral("绑定账号"));
}

BangDing_ViewControl::~BangDing_ViewControl() = default;

void BangDing_ViewControl::viewDidLoad() {
    blnRequestBinding_ = false;
    QWidget* page = view();
    page->setObjectName("bindingPage");
    page->setStyleSheet(GroupedForm::styleSheet("bindingPage") + "QLabel#footer { font-size: 13px; color: #6d6d72; }");
    initTextField();

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(10, 20, 10, 10);
    layout->setSpacing(8);
    for (QLineEdit* field : {usernameField_, passwordField_, repasswordField_}) field->setFixedHeight(25);
    layout->addWidget(GroupedForm::group({{QStringLiteral("手机号："), usernameField_},
                                          {QStringLiteral("密码："), passwordField_},
                                          {QStringLiteral("确认密码："), repasswordField_}},
                                         page));

    setRightBarButton({QStringLiteral("绑定"), {}, [this] { dosend(); }});

    footer_ = new platform::ui::Label(page);
    footer_->setObjectName("footer");
    footer_->setAlignment(Qt::AlignCenter);
    keFuCall_ = platform::UserDefaults::standard().string(keys::KefuCall);
    // An empty "phone" in the configuration is no number to call.
    if (keFuCall_ && keFuCall_->trimmed().isEmpty()) keFuCall_.reset();
    if (keFuCall_) {
        setLeftBarButton({QStringLiteral("呼叫客服"), {}, [this] { CallKeFu(); }});
        footer_->setText(QStringLiteral("忘记了密码,请呼叫客服"));
    }
    layout->addWidget(footer_);
    layout->addStretch(1);
}

void BangDing_ViewControl::initTextField() {
    usernameField_ = new QLineEdit;
    usernameField_->setObjectName("usernameField");
    usernameField_->setPlaceholderText(QStringLiteral("请输入本机号码"));
    usernameField_->setInputMethodHints(Qt::ImhDigitsOnly);
    usernameField_->setProperty("tag", kPhoneFieldTag);
    // Typing at the end stops at 13 characters (11 digits and two dashes);
    // a longer text pasted in is kept as it is.
    auto* phoneLimit = new ChangeLimit(usernameField_, {kPhoneMaxLength, kPasswordMaxLength});
    connect(phoneLimit, &ChangeLimit::accepted, this, [this] { textFieldValueChanged(usernameField_); });

    passwordField_ = new QLineEdit;
    passwordField_->setObjectName("passwordField");
    passwordField_->setPlaceholderText(QStringLiteral("请输入密码"));
    repasswordField_ = new QLineEdit;
    repasswordField_->setObjectName("repasswordField");
    repasswordField_->setPlaceholderText(QStringLiteral("请输入确认密码"));
    for (QLineEdit* secret : {passwordField_, repasswordField_}) {
        secret->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
        secret->setEchoMode(QLineEdit::Password);
        new ChangeLimit(secret, {kPasswordMaxLength});
    }
    // The return key only puts the keyboard away.
    for (QLineEdit* field : {usernameField_, passwordField_, repasswordField_}) {
        connect(field, &QLineEdit::returnPressed, field, &QLineEdit::clearFocus);
    }
}

void BangDing_ViewControl::textFieldValueChanged(QLineEdit* field) {
    QString text = field->text();
    const int n = static_cast<int>(text.size());
    if (n > count_ && n == 4) {
        if (text.at(3) != QLatin1Char('-')) text.insert(3, QLatin1Char('-'));
    } else if (n > count_ && n == 9) {
        if (text.at(3) != QLatin1Char('-'))
            text.insert(3, QLatin1Char('-'));
        else if (text.at(8) != QLatin1Char('-'))
            text.insert(8, QLatin1Char('-'));
    }
    if (text != field->text()) field->setText(text);
    count_ = n;
}

bool BangDing_ViewControl::checkTel(const QString& text) {
    if (text.isEmpty()) return false;
    // [0-9], not \d: full-width and other script digits are not a number the server knows.
    static const QRegularExpression mobile(QStringLiteral("^((13[0-9])|(147)|(15[0-9])|(17[0-9])|(18[0-9]))[0-9]{8}$"));
    return mobile.match(text).hasMatch();
}

void BangDing_ViewControl::dosend() {
    if (blnRequestBinding_) return;
    for (QLineEdit* field : {usernameField_, passwordField_, repasswordField_}) {
        if (field && field->hasFocus()) field->clearFocus();
    }
    view();
    const QString phone = usernameField_->text();
    const QString password = passwordField_->text();
    const QString confirmation = repasswordField_->text();
    if (phone.isEmpty() || password.isEmpty() || confirmation.isEmpty()) {
        platform::ui::Toast::show(QStringLiteral("用户名或密码不能为空!"), view());
        return;
    }
    nsStrUserPhoneNum_ = services::NumberText::cleaned(phone, services::NumberText::kDash);
    if (!checkTel(nsStrUserPhoneNum_)) {
        platform::ui::Toast::show(QStringLiteral("请输入正确的手机号码"), view());
        return;
    }
    if (password != confirmation) {
        platform::ui::Toast::show(QStringLiteral("密码和确认密码不一致!"), view());
        return;
    }
    nsStrPwd_ = password;
    bindingWithWserName(nsStrUserPhoneNum_, nsStrPwd_);
}

QString BangDing_ViewControl::modelText() {
    return QStringLiteral("%1,ios%2")
        .arg(services::GlobalVar::platformString())
        .arg(platform::DeviceInfo::systemVersion().toDouble(), 0, 'f', 1);
}

void BangDing_ViewControl::bindingWithWserName(const QString& phone, const QString& password) {
    blnRequestBinding_ = true;
    HUD_ = new platform::ui::ProgressOverlay(view());
    HUD_->setRemoveFromSuperViewOnHide(true);
    QFont font = HUD_->font();
    font.setPointSize(12);
    HUD_->setLabelFont(font);
    HUD_->setLabelText(QStringLiteral("正在绑定,请稍候..."));
    HUD_->showOverlay(true);

    using services::BusinessRequest;
    const QString softId = BusinessRequest::softId();
    // The sending logs the timing line of the answer and the failure line.
    services::SignedRequest::business(QStringLiteral("login.php"))
        .field(QStringLiteral("mobile"), phone)
        .field(QStringLiteral("password"), password)
        .field(QStringLiteral("platform"), BusinessRequest::platformName())
        .field(QStringLiteral("softid"), softId)
        .version()
        .signature({phone, softId, password})
        .field(QStringLiteral("model"), modelText())
        .multiAgent()
        .apn()
        .sendTimed(
            *http_, QStringLiteral("login"), [this](const platform::HttpResponse& r) { loginSuccess(r); },
            [this](const platform::HttpResponse& r) { loginFail(r); });
}

void BangDing_ViewControl::loginSuccess(const platform::HttpResponse& response) {
    if (HUD_) HUD_->hideOverlay(true);
    blnRequestBinding_ = false;
    const QString reply = response.text();
    qInfo().noquote() << QStringLiteral("====绑定回调 =======:%1").arg(reply);
    const QString password = std::exchange(nsStrPwd_, QString());
    (void)password;  // the store never gets the password
    using services::BusinessRequest;
    if (reply.isEmpty()) {
        services::GlobalVar::writeTheInfoToTheLocal(BusinessRequest::emptyReplyLine());
        return;
    }
    const QStringList fields = BusinessRequest::splitReply(reply);
    const QString status = fields.value(0);
    // A success needs the account and certificate numbers; without them
    // nothing is stored and the binding counts as failed.
    if (status == QLatin1String("1") && fields.size() >= 3) {
        auto& defaults = platform::UserDefaults::standard();
        defaults.setString(keys::LoginUserKey, nsStrUserPhoneNum_);
        defaults.setString(keys::LoginUserNumber, fields.at(1));
        defaults.setString(keys::CertNum, fields.at(2));
        defaults.synchronize();
        // The delegate replaces this screen at once; the toast stays on the window.
        platform::ui::Toast::show(QStringLiteral("登录成功"), delegate_ ? nullptr : view());
        if (delegate_) delegate_->bandingSuccess();
        return;
    }
    if (status == QLatin1String("0") && fields.size() >= 2) {
        platform::ui::Toast::show(fields.at(1), view());
        return;
    }
    platform::ui::Toast::show(QStringLiteral("登录失败"), view());
}

void BangDing_ViewControl::loginFail(const platform::HttpResponse&) {
    if (HUD_) HUD_->hideOverlay(true);
    blnRequestBinding_ = false;
    nsStrPwd_.clear();
}

void BangDing_ViewControl::CallKeFu() {
    // One hand-off per tap; no view is left behind on the screen.
    platform::ui::UrlOpener::openOrTell(QStringLiteral("tel:%1").arg(keFuCall_.value_or(QString())), view());
}
