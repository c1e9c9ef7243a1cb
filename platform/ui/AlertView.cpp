#include "platform/ui/AlertView.h"

#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform::ui {

namespace {
QList<QPointer<AlertView>>& shownAlerts() {
    static QList<QPointer<AlertView>> alerts;
    return alerts;
}
}  // namespace

AlertView::AlertView(const QString& title, const QString& message, const QString& cancelButtonTitle,
                     const QStringList& otherButtonTitles, Handler handler)
    : QWidget(Window::keyWindow()), title_(title), message_(message), handler_(std::move(handler)) {
    Window::keepAbove(this);
    if (!cancelButtonTitle.isEmpty()) {
        titles_.append(cancelButtonTitle);
        hasCancel_ = true;
    }
    titles_.append(otherButtonTitles);

    setObjectName("alertView");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        "#alertView { background: rgba(0,0,0,110); }"
        " #alertBox { background: #f4f4f4; border-radius: 10px; }"
        " #alertTitle { font-size: 16px; font-weight: bold; color: black; }"
        " #alertMessage { font-size: 14px; color: #222; }"
        " QPushButton { font-size: 15px; color: #1468c8; background: white; border: 1px solid #ccc;"
        " border-radius: 5px; padding: 6px; }");
    auto* outer = new QVBoxLayout(this);
    auto* box = new QWidget(this);
    box->setObjectName("alertBox");
    box->setAttribute(Qt::WA_StyledBackground);
    box->setFixedWidth(270);
    outer->addWidget(box, 0, Qt::AlignCenter);
    auto* layout = new QVBoxLayout(box);
    auto* titleLabel = new Label(title_, box);
    titleLabel->setObjectName("alertTitle");
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setVisible(!title_.isEmpty());
    auto* messageLabel = new Label(message_, box);
    messageLabel->setObjectName("alertMessage");
    messageLabel->setAlignment(Qt::AlignCenter);
    messageLabel->setWordWrap(true);
    layout->addWidget(titleLabel);
    layout->addWidget(messageLabel);
    auto* buttons =
        titles_.size() == 2 ? static_cast<QBoxLayout*>(new QHBoxLayout) : static_cast<QBoxLayout*>(new QVBoxLayout);
    layout->addLayout(buttons);
    for (int i = 0; i < titles_.size(); ++i) {
        auto* button = new QPushButton(titles_[i], box);
        connect(button, &QPushButton::clicked, this, [this, i] { clickButtonAtIndex(i); });
        buttons->addWidget(button);
    }
}

AlertView::~AlertView() {
    shownAlerts().removeAll(this);
}

AlertView* AlertView::remind(const QString& message, Handler handler) {
    auto* alert = new AlertView(QStringLiteral("提醒"), message, QStringLiteral("确  定"), {}, std::move(handler));
    alert->show();
    return alert;
}

void AlertView::show() {
    qInfo().noquote() << "alert:" << title_ << message_;
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    else
        resize(320, 480);
    shownAlerts().append(this);
    QWidget::show();
    raise();
}

void AlertView::clickButtonAtIndex(int index) {
    if (answered_ || index < 0 || index >= titles_.size()) return;
    answered_ = true;
    shownAlerts().removeAll(this);
    hide();
    deleteLater();
    if (handler_) handler_(index);
}

QList<AlertView*> AlertView::visibleAlerts() {
    QList<AlertView*> list;
    for (const auto& a : shownAlerts()) {
        if (a) list.append(a.data());
    }
    return list;
}

}  // namespace platform::ui
