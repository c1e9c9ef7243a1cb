#include "shell/history/CallRecrodCell.h"

#include "services/state/Clock.h"

#include <QFontMetrics>
#include <QLabel>

CallRecrodCell::CallRecrodCell(QWidget* parent)
    : QWidget(parent),
      nameLabel_(new QLabel(this)),
      phoneLabel_(new QLabel(this)),
      countLabel_(new QLabel(this)),
      timeLabel_(new QLabel(this)) {
    setFixedHeight(45);
    QFont bold18;
    bold18.setPixelSize(18);
    bold18.setBold(true);
    nameLabel_->setFont(bold18);
    nameLabel_->setStyleSheet("color: black; background: transparent;");
    QFont small;
    small.setPixelSize(14);
    phoneLabel_->setFont(small);
    phoneLabel_->setStyleSheet("color: gray; background: transparent;");
    phoneLabel_->setGeometry(10, 25, 180, 20);
    QFont count;
    count.setPixelSize(18);
    countLabel_->setFont(count);
    countLabel_->setStyleSheet("color: gray; background: transparent;");
    timeLabel_->setFont(small);
    timeLabel_->setStyleSheet("color: #1468c8; background: transparent;");
    timeLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    timeLabel_->setGeometry(180, 0, 80, 45);
}

void CallRecrodCell::setCallRecord(const CallRecord& record) {
    callRecord_ = record;
    const bool underNumber = record.phoneNum == record.phoneName;
    nameLabel_->setGeometry(10, 0, 180, underNumber ? 45 : 25);
    phoneLabel_->setVisible(!underNumber);
    phoneLabel_->setText(record.phoneNum);
    nameLabel_->setText(record.phoneName);
    if (record.count >= 2) {
        const int x = QFontMetrics(nameLabel_->font()).horizontalAdvance(record.phoneName) + 15;
        countLabel_->setGeometry(x, 0, 40, nameLabel_->height());
        countLabel_->setText(QStringLiteral("(%1)").arg(record.count));
        countLabel_->show();
    } else {
        countLabel_->hide();
    }
    const QString today = services::Clock::now().toString(QStringLiteral("yyyy-MM-dd"));
    timeLabel_->setText(record.callDate == today ? record.callTime : record.callDate);
}
