#include "shell/settings/LocalDisNumSetViewController.h"

#include "platform/core/UserDefaults.h"
#include "platform/ui/Label.h"
#include "platform/ui/Toast.h"
#include "services/state/DefaultsKeys.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

LocalDisNumSetViewController::LocalDisNumSetViewController(QObject* parent) : ViewControllerBase(parent) {
    setTitle(QStringLiteral("本地区号设置"));
}

void LocalDisNumSetViewController::viewDidLoad() {
    view()->setObjectName(QStringLiteral("areaCodeSettings"));
    view()->setStyleSheet(QStringLiteral("#areaCodeSettings { background: #efeff4; }"));
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 20, 0, 0);
    // The one row of the grouped table.
    auto* cell = new QWidget(view());
    cell->setObjectName(QStringLiteral("cell"));
    cell->setFixedHeight(45);
    cell->setStyleSheet(
        QStringLiteral("#cell { background: white; border-top: 1px solid #d9d9d9;"
                       " border-bottom: 1px solid #d9d9d9; }"));
    auto* label = new platform::ui::Label(QStringLiteral("本地区号:"), cell);
    label->setGeometry(15, 10, 80, 25);
    label->setStyleSheet(QStringLiteral("font-size: 16px; color: black; background: transparent;"));
    DistricNumField_ = new QLineEdit(cell);
    DistricNumField_->setGeometry(95, 10, 200, 25);
    DistricNumField_->setStyleSheet(QStringLiteral("background: white; border: 1px solid #8e8e93; font-size: 15px;"));
    // The phone offers a number pad here; a desktop keyboard could type
    // anything, so only digits get in.
    DistricNumField_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), DistricNumField_));
    DistricNumField_->setInputMethodHints(Qt::ImhDigitsOnly);
    layout->addWidget(cell);
    layout->addStretch();
    setRightBarButton({QStringLiteral("确定"), {}, [this] { confirmAction(); }});
}

void LocalDisNumSetViewController::viewWillAppear(bool) {
    if (const auto stored = platform::UserDefaults::standard().string(keys::Bendiquhao))
        DistricNumField_->setText(*stored);
}

void LocalDisNumSetViewController::confirmAction() {
    view();
    const QString code = DistricNumField_->text();
    // Also for a text that did not come through the field's validator.
    static const QRegularExpression kAreaCode(QStringLiteral("^[0-9]{3,5}$"));
    if (!kAreaCode.match(code).hasMatch()) {
        platform::ui::Toast::show(QStringLiteral("你输入的本地区号不正确!"), view());
        return;
    }
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString(keys::Bendiquhao, code);
    defaults.synchronize();
    platform::ui::Toast::show(QStringLiteral("设置成功!"), view());
}
