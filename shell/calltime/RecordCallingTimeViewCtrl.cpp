/*
 * Three labels show the stored start and end seconds of the last measurement and their difference,
 * read again each time the screen appears.
 */
#include "shell/calltime/RecordCallingTimeViewCtrl.h"

#include "platform/core/UserDefaults.h"
#include "platform/ui/Label.h"
#include "services/state/DefaultsKeys.h"

#include <QLabel>
#include <QVBoxLayout>

RecordCallingTimeViewCtrl::RecordCallingTimeViewCtrl(QObject* parent) : ViewControllerBase(parent) {
    setTitle(QStringLiteral("通话时长"));
}

// Each text is trimmed and parsed, and toLongLong gives 0 for text it cannot read. Start "100"
// with end " 225" gives 125; an empty end with start "100" gives -100.
qint64 RecordCallingTimeViewCtrl::secondsBetween(const QString& start, const QString& end) {
    // 64-bit: the stored values are seconds since 1970.
    return end.trimmed().toLongLong() - start.trimmed().toLongLong();
}

void RecordCallingTimeViewCtrl::viewDidLoad() {
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(20, 30, 20, 20);
    layout->setSpacing(16);
    for (QLabel** label : {&labStartTime_, &labEndTime_, &labSum_}) {
        *label = new platform::ui::Label(view());
        (*label)->setStyleSheet(QStringLiteral("font-size: 16px; color: #333;"));
        layout->addWidget(*label);
    }
    // The sum label first gets the common look from the loop, then this larger, bold style
    // replaces it.
    labSum_->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold; color: #333;"));
    layout->addStretch();
}

void RecordCallingTimeViewCtrl::viewDidAppear(bool) {
    const auto& defaults = platform::UserDefaults::standard();
    // The values are read on each appearance, not at load, so a measurement made while the screen
    // was hidden shows when it returns.
    const QString start = defaults.string(keys::StarTime).value_or(QString());
    const QString end = defaults.string(keys::EndTime).value_or(QString());
    labStartTime_->setText(QStringLiteral("开始时间:%1 (秒)").arg(start));
    labEndTime_->setText(QStringLiteral("结束时间:%1 (秒)").arg(end));
    labSum_->setText(QStringLiteral("用了:%1 (秒)").arg(secondsBetween(start, end)));
}
