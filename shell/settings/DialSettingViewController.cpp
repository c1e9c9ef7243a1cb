#include "shell/settings/DialSettingViewController.h"

#include "platform/core/UserDefaults.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "services/state/DefaultsKeys.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

void storeSwitch(const char* key, bool on) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString(QString::fromLatin1(key), on ? QStringLiteral("YES") : QStringLiteral("NO"));
    defaults.synchronize();
}

// One grouped-table row: the text on the left, the switch on the right.
QWidget* switchRow(const QString& text, const QString& note, platform::ui::Switch* control, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("settingRow"));
    row->setStyleSheet(
        QStringLiteral("#settingRow { background: white; border-top: 1px solid #d9d9d9;"
                       " border-bottom: 1px solid #d9d9d9; }"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(15, 8, 15, 8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new platform::ui::Label(text, row);
    title->setStyleSheet(QStringLiteral("font-size: 16px; color: black; border: none; background: transparent;"));
    auto* detail = new platform::ui::Label(note, row);
    detail->setStyleSheet(QStringLiteral("font-size: 12px; color: #8e8e93; border: none; background: transparent;"));
    detail->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(detail);
    layout->addLayout(texts, 1);
    control->setParent(row);
    layout->addWidget(control, 0, Qt::AlignVCenter);
    return row;
}

}  // namespace

DialSettingViewController::DialSettingViewController(QObject* parent) : ViewControllerBase(parent) {
    setTitle(QStringLiteral("拨打设置"));
}

void DialSettingViewController::viewDidLoad() {
    view()->setObjectName(QStringLiteral("dialSettings"));
    view()->setStyleSheet(QStringLiteral("#dialSettings { background: #efeff4; }"));
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 20, 0, 0);
    layout->setSpacing(20);
    switchSound_ = new platform::ui::Switch;
    switchShowPhoneNum_ = new platform::ui::Switch;
    layout->addWidget(
        switchRow(QStringLiteral("按键音"), QStringLiteral("拨号盘按键时播放按键音"), switchSound_, view()));
    layout->addWidget(switchRow(QStringLiteral("显示本机号码"), QStringLiteral("关闭后拨出的号码前加拨 9"),
                                switchShowPhoneNum_, view()));
    layout->addStretch();
    // Only a user's tap writes: setting the switches from the store does not.
    connect(switchSound_, &QAbstractButton::clicked, this, [this] { switchSound_click(); });
    connect(switchShowPhoneNum_, &QAbstractButton::clicked, this, [this] { switchShowPhoneNum_click(); });
}

void DialSettingViewController::viewDidAppear(bool) {
    const auto& defaults = platform::UserDefaults::standard();
    switchSound_->setOn(defaults.string(keys::SwithState).value_or(QString()) == QLatin1String("YES"));
    switchShowPhoneNum_->setOn(defaults.string(keys::ShowNum).value_or(QString()) != QLatin1String("NO"));
}

void DialSettingViewController::switchSound_click() {
    storeSwitch(keys::SwithState, switchSound_->isOn());
}

void DialSettingViewController::switchShowPhoneNum_click() {
    storeSwitch(keys::ShowNum, switchShowPhoneNum_->isOn());
}
