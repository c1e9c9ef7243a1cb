#pragma once
#include "services/db/CallRecord.h"

#include <QWidget>

class QLabel;

// A row of one number's calls: the number, the time and the date ("今天"
// for today).
class CallRecordListCell : public QWidget {
    Q_OBJECT
public:
    explicit CallRecordListCell(QWidget* parent = nullptr);

    void setCallRecord(const CallRecord& record);
    const CallRecord& callRecord() const { return callRecord_; }

    QLabel* nameLabel() const { return nameLabel_; }
    QLabel* timeLabel() const { return timeLabel_; }
    QLabel* dateLabel() const { return dateLabel_; }

private:
    QLabel* nameLabel_;
    QLabel* timeLabel_;
    QLabel* dateLabel_;
    CallRecord callRecord_;
};
