#include "shell/account/ModiPwdViewController.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/Toast.h"
#include "services/state/BusinessRequest.h"
#include "services/state/GlobalVar.h"
#include "services/state/SignedRequest.h"
#include "shell/account/GroupedForm.h"

#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

ModiPwdViewController::ModiPwdViewController(QObject* parent)
    : platform::ui::ViewControllerBase(parent), http_(new platform::HttpClient(this)) {
    setTitle(QStringLiteral("修改密码"));
}

ModiPwdViewController::~ModiPwdViewController() = default;

void ModiPwdViewController::viewDidLoad() {
    QWidget* page = view();
    page->setObjectName("modiPwdPage");
    page->setStyleSheet(GroupedForm::styleSheet("modiPwdPage"));
    setRightBarButton({QStringLiteral("修改"), {}, [this] { dosend(); }});
    initTextField();

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(10, 15, 10, 10);
    layout->setSpacing(6);
    layout->addWidget(GroupedForm::header(
        QStringLiteral("当前号码:%1").arg(services::GlobalVar::loginUserKey().value_or(QString())), page));
    layout->addWidget(GroupedForm::group({{QStringLiteral("原密码："), usernameField_},
                                          {QStringLiteral("密码："), passwordField_},
                                          {QStringLiteral("确认密码："), repasswordField_}},
                                         page));
    layout->addStretch(1);
}

void ModiPwdViewController::initTextField() {
    const std::pair<QLineEdit**, const char*> fields[] = {
        {&usernameField_, "请输入原密码"}, {&passwordField_, "请输入密码"}, {&repasswordField_, "请输入确认密码"}};
    const char* names[] = {"usernameField", "passwordField", "repasswordField"};
    for (size_t i = 0; i < std::size(fields); ++i) {
        auto* field = new QLineEdit;
        field->setObjectName(names[i]);
        field->setPlaceholderText(QString::fromUtf8(fields[i].second));
        field->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
        field->setEchoMode(QLineEdit::Password);
        field->setProperty("tag", kFieldTag);
        field->setFixedHeight(25);
        // The return key only puts the keyboard away.
        connect(field, &QLineEdit::returnPressed, field, &QLineEdit::clearFocus);
        *fields[i].first = field;
    }
}

void ModiPwdViewController::dosend() {
    view();
    if (sending_) return;
    const QString oldPassword = usernameField_->text();
    const QString newPassword = passwordField_->text();
    const QString confirmation = repasswordField_->text();
    if (oldPassword.isEmpty() || newPassword.isEmpty() || confirmation.isEmpty()) {
        platform::ui::Toast::show(QStringLiteral("请输入密码"), view());
        return;
    }
    if (newPassword != confirmation) {
        platform::ui::Toast::show(QStringLiteral("两次输入的新密码不一样"), view());
        return;
    }
    for (QLineEdit* field : {usernameField_, passwordField_, repasswordField_}) field->clearFocus();
    sending_ = true;
    HUD_ = platform::ui::ProgressOverlay::showOn(view(), QStringLiteral("正在提交,请稍候..."));
    QFont font = HUD_->font();
    font.setPointSize(12);
    HUD_->setLabelFont(font);

    using services::BusinessRequest;
    const QString mobile = BusinessRequest::mobile();
    const QString softId = BusinessRequest::softId();
    services::SignedRequest::business(QStringLiteral("modipass.php"))
        .closeConnection()
        .field(QStringLiteral("softid"), softId)
        .field(QStringLiteral("mobile"), mobile)
        .field(QStringLiteral("oldpass"), oldPassword)
        .field(QStringLiteral("newpass"), newPassword)
        .signature({mobile, softId})  // passwords unsigned
        .multiAgent()
        .apn()
        .version()
        .send(
            *http_, [this](const platform::HttpResponse& r) { modiSuccess(r); },
            [this](const platform::HttpResponse& r) { modiFail(r); });
}

void ModiPwdViewController::modiSuccess(const platform::HttpResponse& response) {
    sending_ = false;
    if (HUD_) HUD_->hideOverlay(true);
    const QStringList fields = services::BusinessRequest::splitReply(response.text());
    if (services::BusinessRequest::isSuccess(fields)) {
        platform::ui::Toast::show(QStringLiteral("密码修改成功"), view());
        repasswordField_->clear();
        passwordField_->clear();
        usernameField_->clear();
        return;
    }
    // A refusal carries the server's message; without one nothing is shown.
    if (fields.size() >= 2 && !fields.at(1).isEmpty()) platform::ui::Toast::show(fields.at(1), view());
}

void ModiPwdViewController::modiFail(const platform::HttpResponse& response) {
    sending_ = false;
    if (HUD_) HUD_->hideOverlay(true);
    qInfo().noquote() << "modipass failed:" << response.error;
    platform::ui::Toast::show(
        QStringLiteral("%1/%2").arg(QStringLiteral("修改失败,"), QStringLiteral("网络不通或者连接超时")), view());
}

void ModiPwdViewController::returntoFrontView() {
    if (auto* nav = navigationController()) nav->popViewController(true);
}

void ModiPwdViewController::poptoParent() {
    returntoFrontView();
}
