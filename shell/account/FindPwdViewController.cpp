#include "shell/account/FindPwdViewController.h"

#include "platform/core/Bundle.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/DelayScheduler.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Toast.h"
#include "services/state/BusinessRequest.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/GlobalVar.h"
#include "services/state/RequestSigner.h"
#include "shell/account/GroupedForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QUrl>
#include <QVBoxLayout>

namespace {

platform::UserDefaults& defaults() {
    return platform::UserDefaults::standard();
}

}  // namespace

FindPwdViewController::FindPwdViewController(QObject* parent)
    : platform::ui::ViewControllerBase(parent),
      digits_([] { return static_cast<int>(QRandomGenerator::system()->bounded(10)); }) {
    setTitle(QStringLiteral("短信取回密码"));
}

FindPwdViewController::~FindPwdViewController() {
    if (net_work_) net_work_->setDelegate(nullptr);
}

void FindPwdViewController::viewDidLoad() {
    QWidget* page = view();
    page->setObjectName("findPwdPage");
    page->setStyleSheet(
        GroupedForm::styleSheet("findPwdPage") +
        "QLineEdit#codeField { border: 1px solid #b8b8b8; border-radius: 5px; background: white;"
        " font-size: 16px; }"
        "QPushButton#codeButton { color: #007aff; font-size: 15px; border: none; background: transparent; }"
        "QLabel#noteLabel { font-size: 14px; color: gray; }");
    initTextField();

    auto* codeRow = new QWidget;
    auto* codeLine = new QHBoxLayout(codeRow);
    codeLine->setContentsMargins(0, 0, 0, 0);
    codeField_->setParent(codeRow);
    codeButton_ = new QPushButton(QStringLiteral("获取验证码"), codeRow);
    codeButton_->setObjectName("codeButton");
    codeButton_->setFixedSize(90, 35);
    connect(codeButton_, &QPushButton::clicked, this, [this] { ShowTiShi(); });
    codeLine->addWidget(codeField_);
    codeLine->addStretch(1);
    codeLine->addWidget(codeButton_);

    auto* note = new platform::ui::Label(
        QStringLiteral("请输入您注册的手机号码，验证通过后，系统将会把您的帐号和密码发短信到您的手机。"));
    note->setObjectName("noteLabel");
    note->setWordWrap(true);
    note->setProperty("tag", kPhoneFieldTag);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(10, 20, 10, 10);
    layout->addWidget(GroupedForm::group({{QStringLiteral("手机号："), usernameField_, 45},
                                          {QStringLiteral("验证码："), codeRow, 45},
                                          {QString(), note, 55}},
                                         page));
    layout->addStretch(1);
    setRightBarButton({QStringLiteral("确 定"), {}, [this] { dosend(); }});
}

void FindPwdViewController::initTextField() {
    usernameField_ = new QLineEdit;
    usernameField_->setObjectName("usernameField");
    usernameField_->setPlaceholderText(QStringLiteral("请输入手机号"));
    usernameField_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    usernameField_->setProperty("tag", kPhoneFieldTag);
    usernameField_->setFixedHeight(25);

    codeField_ = new QLineEdit;
    codeField_->setObjectName("codeField");
    codeField_->setProperty("tag", kCodeFieldTag);
    codeField_->setAlignment(Qt::AlignCenter);
    codeField_->setFixedSize(100, 35);
    // The return key only puts the keyboard away.
    for (QLineEdit* field : {usernameField_, codeField_}) {
        connect(field, &QLineEdit::returnPressed, field, &QLineEdit::clearFocus);
    }
}

QString FindPwdViewController::drawCode(const DigitSource& digit) {
    QString code;
    for (int i = 0; i < 4; ++i) code += QString::number(digit());
    return code;
}

void FindPwdViewController::ShowTiShi() {
    const QString name = platform::Bundle::soft(keys::soft::SoftName).value_or(QString());
    auto* alert = new platform::ui::AlertView(
        QStringLiteral("提醒"),
        QStringLiteral("需要发送一条普通短信验证手机号码，短信费由运营商收取，%1不收取任何费用，现在获取验证码?")
            .arg(name),
        QStringLiteral("取消"), {QStringLiteral("确定")}, [this](int index) {
            if (index == 1) showMessageView(QString());
        });
    alert->show();
}

void FindPwdViewController::showMessageView(const QString& recipient) {
    using platform::ui::MessageComposeViewController;
    // The desktop may still be asked whether anything sends messages: the
    // screen goes on when it answers, and the window keeps turning meanwhile.
    MessageComposeViewController::whenCanSendTextKnown(this, [this, recipient](bool canSend) {
        if (canSend) {
            presentComposer(recipient);
            return;
        }
        (new platform::ui::AlertView(QStringLiteral("提示信息"), QStringLiteral("设备没有短信功能"),
                                     QStringLiteral("确定"), {}))
            ->show();
    });
}

void FindPwdViewController::presentComposer(const QString& recipient) {
    using platform::ui::MessageComposeViewController;
    // Each opening replaces the code; only the last one is accepted.
    const QString code = drawCode(digits_);
    defaults().setString(keys::Yzm, code);
    auto* composer = new MessageComposeViewController;
    composer->setRecipients({recipient});
    composer->setBody(code);
    composer->setMessageComposeDelegate(this);
    presentViewController(composer, true);
}

void FindPwdViewController::messageComposeViewControllerDidFinishWithResult(
    platform::ui::MessageComposeViewController* controller, platform::ui::MessageComposeResult result) {
    controller->dismissViewController(false);
    using platform::ui::MessageComposeResult;
    QString message;
    if (result == MessageComposeResult::Sent)
        message = QStringLiteral("发送成功");
    else if (result == MessageComposeResult::Failed)
        message = QStringLiteral("发送失败");
    if (message.isEmpty()) return;
    (new platform::ui::AlertView(QStringLiteral("提示信息"), message, QStringLiteral("确定"), {}))->show();
}

QByteArray FindPwdViewController::requestBody(const QString& phone) {
    using services::BusinessRequest;
    const QString softId = BusinessRequest::softId();
    const QString constant = services::RequestSigner::constant(services::SigningConstant::Short);
    const QString signature = services::RequestSigner::sign({phone, softId});
    auto value = [](const QString& text) { return QUrl::toPercentEncoding(text); };
    return "mobile=" + value(phone) + "&softid=" + value(softId) + "&" + value(constant) + "&md5=" + value(signature) +
           "&multiAgent=" + value(BusinessRequest::multiAgent()) +
           "&apiurl=" + value(platform::Bundle::soft(keys::soft::PublicInterfaceUrl).value_or(QString())) +
           "&apn=" + value(BusinessRequest::apn());
}

void FindPwdViewController::dosend() {
    view();
    // One request at a time: each one makes the server send the password by
    // SMS again, so further taps wait for the answer.
    if (net_work_) return;
    const QString phone = usernameField_->text();
    if (phone.isEmpty()) {
        platform::ui::Toast::show(QStringLiteral("请输入手机号!"), view());
        return;
    }
    const std::optional<QString> stored = defaults().string(keys::Yzm);
    if (!stored || codeField_->text() != *stored) {
        platform::ui::AlertView::remind(QStringLiteral("验证码不正确，请重新输入！"));
        return;
    }
    usernameField_->clearFocus();
    if (HUD_) HUD_->hideOverlay(false);
    HUD_ = platform::ui::ProgressOverlay::showOn(view(), QStringLiteral("正在发送请求,请稍候..."));

    net_work_ = new services::NewNetWork(this);
    net_work_->setDelegate(this);
    // The body carries the signing constant, so it is never logged.
    net_work_->getNetUrl(
        QStringLiteral("%1/%2").arg(services::GlobalVar::getPrefixUrl(), QStringLiteral("getpass.php")),
        QString::fromUtf8(requestBody(phone)));
    defaults().setString(keys::TempPhoto, phone);
    if (!net_work_->isLoading()) getFailResults(QString());  // the address could not start a request
}

void FindPwdViewController::getTheAnalysizeResults(const QString& reply) {
    endRequest();
    if (services::BusinessRequest::splitReply(reply).value(0) == QLatin1String("1")) {
        platform::ui::Toast::show(QStringLiteral("提交成功，请等待系统发送短信!"), view());
        platform::ui::DelayScheduler::current().after(1000, this, [this] { returntoFrontView(); });
        return;
    }
    platform::ui::Toast::show(QStringLiteral("提交失败!"), view());
}

void FindPwdViewController::getFailResults(const QString&) {
    endRequest();
    platform::ui::Toast::show(QStringLiteral("提交失败!"), view());
}

void FindPwdViewController::getEmptyResults() {
    getFailResults(QString());
}

void FindPwdViewController::endRequest() {
    if (HUD_) HUD_->hideOverlay(true);
    if (net_work_) {
        net_work_->setDelegate(nullptr);
        net_work_->deleteLater();
        net_work_ = nullptr;
    }
}

void FindPwdViewController::returntoFrontView() {
    if (auto* nav = navigationController()) nav->popViewController(true);
}

void FindPwdViewController::poptoParent() {
    returntoFrontView();
}
