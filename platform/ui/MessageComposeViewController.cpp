#include "platform/ui/MessageComposeViewController.h"

#include "platform/ui/BarLayout.h"
#include "platform/ui/FittingLabel.h"
#include "platform/ui/Label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform::ui {

MessageComposeViewController::MessageComposeViewController(QObject* parent) : ViewControllerBase(parent) {
    setTitle(QStringLiteral("新信息"));
}

void MessageComposeViewController::whenCanSendTextKnown(QObject* context, std::function<void(bool)> then) {
    SmsHandOff::current().whenCanSendTextKnown(context, std::move(then));
}

void MessageComposeViewController::setRecipients(const QStringList& recipients) {
    recipients_ = recipients;
    recipientsEdited_ = false;
    if (recipientsField_) recipientsField_->setText(recipients_.join(QStringLiteral(", ")));
}

QStringList MessageComposeViewController::recipients() const {
    if (!recipientsEdited_) return recipients_;
    // Typed by the user: one recipient per comma.
    QStringList typed;
    for (const QString& part : recipientsField_->text().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (!part.trimmed().isEmpty()) typed.append(part.trimmed());
    }
    return typed;
}

void MessageComposeViewController::setBody(const QString& body) {
    body_ = body;
    if (bodyView_) bodyView_->setPlainText(body_);
}

QString MessageComposeViewController::body() const {
    return bodyView_ ? bodyView_->toPlainText() : body_;
}

void MessageComposeViewController::viewDidLoad() {
    QWidget* page = view();
    page->setObjectName("composerPage");
    page->setStyleSheet(
        "#composerPage { background: white; }"
        "#composerBar { background: #f7f7f7; border-bottom: 1px solid #b2b2b2; }"
        "#composerTitle { font-size: 17px; font-weight: bold; color: black; }"
        "#composerBar QPushButton { border: none; background: transparent; color: #007aff; font-size: 16px; }"
        "#recipientsRow { border-bottom: 1px solid #c8c7cc; }"
        "#recipientsLabel { color: #8e8e93; font-size: 15px; }"
        "QLineEdit { border: none; font-size: 15px; background: transparent; }"
        "QPlainTextEdit { border: none; font-size: 15px; padding: 6px; }");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(page);
    bar->setObjectName("composerBar");
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(44);
    auto* barLayout = new BarLayout(bar);
    barLayout->setContentsMargins(8, 0, 8, 0);
    auto* cancelButton = new QPushButton(QStringLiteral("取消"), bar);
    cancelButton->setObjectName("cancelButton");
    auto* sendButton = new QPushButton(QStringLiteral("发送"), bar);
    sendButton->setObjectName("sendButton");
    auto* titleLabel = new FittingLabel(title(), bar);
    titleLabel->setSmallestPixelSize(FittingLabel::kOwnSizeOnly);
    titleLabel_ = titleLabel;
    titleLabel_->setObjectName("composerTitle");
    titleLabel_->setAlignment(Qt::AlignCenter);
    barLayout->addWidget(cancelButton);
    barLayout->addWidget(titleLabel_);
    barLayout->addWidget(sendButton);
    layout->addWidget(bar);
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    connect(sendButton, &QPushButton::clicked, this, [this] { send(); });
    connect(this, &ViewControllerBase::navigationItemChanged, titleLabel_, [this] { titleLabel_->setText(title()); });

    auto* row = new QWidget(page);
    row->setObjectName("recipientsRow");
    row->setAttribute(Qt::WA_StyledBackground);
    row->setFixedHeight(44);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(10, 0, 10, 0);
    auto* label = new Label(QStringLiteral("收件人:"), row);
    label->setObjectName("recipientsLabel");
    recipientsField_ = new QLineEdit(recipients_.join(QStringLiteral(", ")), row);
    recipientsField_->setObjectName("recipientsField");
    recipientsField_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    connect(recipientsField_, &QLineEdit::textEdited, this, [this] { recipientsEdited_ = true; });
    rowLayout->addWidget(label);
    rowLayout->addWidget(recipientsField_, 1);
    layout->addWidget(row);

    bodyView_ = new QPlainTextEdit(body_, page);
    bodyView_->setObjectName("bodyView");
    layout->addWidget(bodyView_, 1);
}

void MessageComposeViewController::cancel() {
    finish(MessageComposeResult::Cancelled);
}

void MessageComposeViewController::send() {
    if (finished_) return;
    const SmsMessage message{recipients(), body()};
    finish(SmsHandOff::current().send(message) ? MessageComposeResult::Sent : MessageComposeResult::Failed);
}

void MessageComposeViewController::finish(MessageComposeResult result) {
    if (finished_) return;  // a second tap while the sheet goes reports nothing
    finished_ = true;
    if (delegate_) {
        delegate_->messageComposeViewControllerDidFinishWithResult(this, result);
    } else {
        dismissViewController(false);
    }
}

}  // namespace platform::ui
