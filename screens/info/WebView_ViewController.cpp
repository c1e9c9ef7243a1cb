#include "screens/info/WebView_ViewController.h"

#include "platform/core/Bundle.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "services/state/BusinessRequest.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/SignedRequest.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <memory>

namespace {

constexpr int kPanelWidth = 280;
constexpr int kPanelHeight = 150;

}  // namespace

WebView_ViewController::WebView_ViewController(QObject* parent)
    : platform::ui::ViewControllerBase(parent), http_(new platform::HttpClient(this)) {}

WebView_ViewController::WebView_ViewController(const QString& title, const QString& content, bool showTuiJianButton,
                                               QObject* parent)
    : WebView_ViewController(parent) {
    setTitle(title);
    Content_ = content;
    ShowTuiJian_Btn_ = showTuiJianButton;
}

WebView_ViewController::~WebView_ViewController() = default;

void WebView_ViewController::viewDidLoad() {
    QWidget* page = view();
    page->setObjectName("infoPage");
    page->setStyleSheet(
        "#infoPage { background: #efeff4; }"
        "QTextEdit#Siliwen_Text { background: white; border: 1px solid #c8c7cc; border-radius: 10px;"
        " padding: 6px; font-size: 15px; color: #222; }"
        "#TuiJian_View { background: white; border-radius: 10px; }"
        "#panelTitle { font-size: 16px; font-weight: bold; color: black; }"
        "QLineEdit#TuiJian_Text { font-size: 16px; border: 1px solid #c8c7cc; border-radius: 5px; padding: 4px; }"
        "#TuiJian_View QPushButton { font-size: 15px; color: white; background: #1e8ce0; border: none;"
        " border-radius: 5px; padding: 7px; }"
        "#TuiJian_View QPushButton#cancelButton { background: #a0a0a6; }");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(10, 10, 10, 10);
    Siliwen_Text_ = new QTextEdit(page);
    Siliwen_Text_->setObjectName("Siliwen_Text");
    Siliwen_Text_->setReadOnly(true);
    Siliwen_Text_->setPlainText(Content_);
    layout->addWidget(Siliwen_Text_);
    buildPanel(page);
    if (ShowTuiJian_Btn_) {
        setRightBarButton({QStringLiteral("现在推荐"), {}, [this] { ShowTuiJianView(); }});
    }
}

void WebView_ViewController::buildPanel(QWidget* page) {
    // Built with the page and kept off screen until the invitation opens.
    TuiJian_View_ = new QWidget(page);
    TuiJian_View_->setObjectName("TuiJian_View");
    TuiJian_View_->setAttribute(Qt::WA_StyledBackground);
    TuiJian_View_->resize(kPanelWidth, kPanelHeight);
    auto* layout = new QVBoxLayout(TuiJian_View_);
    layout->setContentsMargins(15, 12, 15, 12);
    auto* title = new platform::ui::Label(QStringLiteral("请输入好友的手机号码"), TuiJian_View_);
    title->setObjectName("panelTitle");
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    TuiJian_Text_ = new QLineEdit(TuiJian_View_);
    TuiJian_Text_->setObjectName("TuiJian_Text");
    TuiJian_Text_->setPlaceholderText(QStringLiteral("好友手机号码"));
    TuiJian_Text_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    layout->addWidget(TuiJian_Text_);
    auto* buttons = new QHBoxLayout;
    auto* send = new QPushButton(QStringLiteral("发送"), TuiJian_View_);
    send->setObjectName("sendButton");
    auto* cancel = new QPushButton(QStringLiteral("取消"), TuiJian_View_);
    cancel->setObjectName("cancelButton");
    buttons->addWidget(send);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(send, &QPushButton::clicked, this, [this] { SendSMS(); });
    connect(cancel, &QPushButton::clicked, this, [this] { CancelSMS(); });
    TuiJian_View_->hide();
}

QWidget* WebView_ViewController::dimView() const {
    return dim_.data();
}

void WebView_ViewController::ShowTuiJianView() {
    if (!platform::UserDefaults::standard().contains(keys::LoginUserNumber)) {
        platform::ui::AlertView::remind(QStringLiteral("请先绑定账户在操作."));
        return;
    }
    QWidget* page = view();
    if (!dim_) {
        dim_ = new QWidget(page);
        dim_->setObjectName("dimView");
        dim_->setProperty("tag", kDimViewTag);
        dim_->setAttribute(Qt::WA_StyledBackground);
        dim_->setStyleSheet("background: rgba(0, 0, 0, 178);");  // black at 0.7
    }
    const QWidget* window = platform::ui::Window::keyWindow();
    dim_->setGeometry(0, 0, window ? window->width() : platform::ui::Screen::width,
                      window ? window->height() : platform::ui::Screen::height);
    dim_->show();
    dim_->raise();
    TuiJian_View_->move(platform::ui::Screen::width / 2 - TuiJian_View_->width() / 2, 100);
    TuiJian_View_->show();
    TuiJian_View_->raise();
    TuiJian_Text_->setFocus();
}

void WebView_ViewController::CancelSMS() {
    if (dim_) dim_->deleteLater();
    dim_ = nullptr;
    TuiJian_View_->hide();
}

void WebView_ViewController::SendSMS() {
    const QString number = TuiJian_Text_->text();
    if (number.isEmpty()) {
        platform::ui::AlertView::remind(QStringLiteral("请输入好友的手机号码"));
        return;
    }
    CancelSMS();
    showMessageView(number);
}

QString WebView_ViewController::invitationText() {
    if (auto stored = platform::UserDefaults::standard().string(keys::TuijianContent)) return *stored;
    return QStringLiteral("我正在用%1,免费送6-60分钟试%2")
        .arg(platform::Bundle::soft(keys::soft::SoftName).value_or(QString()),
             platform::Bundle::soft(keys::soft::DownloadAdd).value_or(QString()));
}

void WebView_ViewController::showMessageView(const QString& number) {
    using platform::ui::MessageComposeViewController;
    // The desktop may still be asked whether anything sends messages: the
    // page goes on when it answers, with the busy wheel turning over it
    // meanwhile (none when the answer is already known).
    auto answered = std::make_shared<bool>(false);
    MessageComposeViewController::whenCanSendTextKnown(this, [this, number, answered](bool canSend) {
        *answered = true;
        if (waitingWheel_) waitingWheel_->hideOverlay(false);
        if (canSend)
            presentComposer(number);
        else
            alertWithTitle(QStringLiteral("提示信息"), QStringLiteral("设备没有短信功能"));
    });
    if (!*answered) waitingWheel_ = platform::ui::ProgressOverlay::showOn(view(), QString());
}

void WebView_ViewController::presentComposer(const QString& number) {
    using platform::ui::MessageComposeViewController;
    auto* composer = new MessageComposeViewController;
    composer->setRecipients({number});
    composer->setBody(invitationText());
    composer->setMessageComposeDelegate(this);
    presentViewController(composer, true);
    composer->setTitle(QStringLiteral("推荐好友"));
    // Reported whether or not the user then sends the message.
    sendReport(number);
}

void WebView_ViewController::sendReport(const QString& friendNumber) {
    using services::BusinessRequest;
    const QString mobile = BusinessRequest::mobile();
    const QString softId = BusinessRequest::softId();
    services::SignedRequest::business(QStringLiteral("recom.php"))
        .closeConnection()
        .field(QStringLiteral("softid"), softId)
        .field(QStringLiteral("mobile"), mobile)
        .field(QStringLiteral("friend"), friendNumber)
        .signature({mobile, softId})
        .multiAgent()
        .apn()
        .version()
        .send(
            *http_, [this](const platform::HttpResponse& r) { tuijianSuccess(r); },
            [this](const platform::HttpResponse& r) { tuijianFail(r); });
}

void WebView_ViewController::tuijianSuccess(const platform::HttpResponse& response) {
    qInfo().noquote() << QStringLiteral("推荐结果:%1").arg(response.text());
}

void WebView_ViewController::tuijianFail(const platform::HttpResponse& response) {
    qInfo().noquote() << QStringLiteral("fail:%1").arg(response.error);
}

void WebView_ViewController::messageComposeViewControllerDidFinishWithResult(
    platform::ui::MessageComposeViewController* controller, platform::ui::MessageComposeResult result) {
    controller->dismissViewController(false);
    using platform::ui::MessageComposeResult;
    switch (result) {
    case MessageComposeResult::Cancelled:
        alertWithTitle(QStringLiteral("提示信息"), QStringLiteral("发送取消"));
        break;
    case MessageComposeResult::Sent:
        alertWithTitle(QStringLiteral("提示信息"), QStringLiteral("发送成功"));
        break;
    case MessageComposeResult::Failed:
        alertWithTitle(QStringLiteral("提示信息"), QStringLiteral("发送失败"));
        break;
    }
}

void WebView_ViewController::alertWithTitle(const QString& title, const QString& message) {
    (new platform::ui::AlertView(title, message, QStringLiteral("确定"), {}))->show();
}
