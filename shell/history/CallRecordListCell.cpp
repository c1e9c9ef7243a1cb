#include "shell/history/CallRecordListCell.h"

#include "platform/core/Paths.h"
#include "services/state/Clock.h"

#include <QLabel>
#include <QPixmap>

CallRecordListCell::CallRecordListCell(QWidget* parent)
    : QWidget(parent), nameLabel_(new QLabel(this)), timeLabel_(new QLabel(this)), dateLabel_(new QLabel(this)) {
    setFixedHeight(45);
    auto* icon = new QLabel(this);
    icon->setGeometry(0, 0, 45, 45);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(QPixmap(platform::Paths::pathForResource("icon_systemcall_normal", "png"))
                        .scaled(30, 30, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    QFont font;
    font.setPixelSize(14);
    for (QLabel* label : {nameLabel_, timeLabel_, dateLabel_}) label->setFont(font);
    nameLabel_->setGeometry(45, 0, 150, 20);
    nameLabel_->setStyleSheet("color: black; background: transparent;");
    timeLabel_->setGeometry(45, 20, 150, 20);
    timeLabel_->setStyleSheet("color: gray; background: transparent;");
    dateLabel_->setGeometry(200, 0, 80, 45);
    dateLabel_->setStyleSheet("color: gray; background: transparent;");
    dateLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void CallRecordListCell::setCallRecord(const CallRecord& record) {
    callRecord_ = record;
    nameLabel_->setText(record.phoneNum);
    timeLabel_->setText(record.callTime);
    const QString today = services::Clock::now().toString(QStringLiteral("yyyy-MM-dd"));
    dateLabel_->setText(record.callDate == today ? QStringLiteral("今天") : record.callDate);
}
