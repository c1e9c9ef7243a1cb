/*
 * Lays out the binding form: a phone field and two masked password fields stacked over a centred
 * hint. A stretch at the bottom takes the remaining height, so the fields stay at the top. The
 * constructor sets the title and a right bar button labelled for binding, whose other two parts
 * are left empty.
 */
#include "shell/app/BangDing_ViewControl.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

BangDing_ViewControl::BangDing_ViewControl(QObject* parent) : platform::ui::ViewControllerBase(parent) {
    setTitle(QStringLiteral("账户绑定"));
    setRightBarButton({QStringLiteral("绑定"), {}, {}});
}

void BangDing_ViewControl::viewDidLoad() {
    QWidget* page = view();
    // One sheet on the page styles every field and, through the object-name selector, the hint
    // label.
    page->setStyleSheet("QLineEdit { font-size: 15px; padding: 8px; border: 1px solid #c8c8c8; border-radius: 6px;"
                        " background: white; } QLabel#hint { color: #666; font-size: 13px; }");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 20, 16, 16);
    layout->setSpacing(12);
    auto* phone = new QLineEdit(page);
    phone->setObjectName("usernameField");
    phone->setPlaceholderText(QStringLiteral("请输入手机号码"));
    auto* password = new QLineEdit(page);
    password->setObjectName("passwordField");
    password->setEchoMode(QLineEdit::Password);
    password->setPlaceholderText(QStringLiteral("请输入密码"));
    auto* repeat = new QLineEdit(page);
    repeat->setObjectName("repasswordField");
    repeat->setEchoMode(QLineEdit::Password);
    repeat->setPlaceholderText(QStringLiteral("请再次输入密码"));
    auto* hint = new QLabel(QStringLiteral("绑定手机号码后即可使用全部功能"), page);
    // This object name is what the sheet's QLabel#hint rule matches.
    hint->setObjectName("hint");
    hint->setAlignment(Qt::AlignCenter);
    layout->addWidget(phone);
    layout->addWidget(password);
    layout->addWidget(repeat);
    layout->addWidget(hint);
    layout->addStretch(1);
}
