#pragma once
#include "services/db/CallRecord.h"

#include <QWidget>

class QLabel;

// A row of the grouped call history: name (with the call count when two or
// more), the number when it differs from the name, and the time of the
// newest call (its date when that is not today).
class CallRecrodCell : public QWidget {
    Q_OBJECT
public:
    explicit CallRecrodCell(QWidget* parent = nullptr);

    void setCallRecord(const CallRecord& record);
    const CallRecord& callRecord() const { return callRecord_; }

    QLabel* nameLabel() const { return nameLabel_; }
    QLabel* phoneLabel() const { return phoneLabel_; }
    QLabel* countLabel() const { return countLabel_; }
    QLabel* timeLabel() const { return timeLabel_; }

private:
    QLabel* nameLabel_;
    QLabel* phoneLabel_;
    QLabel* countLabel_;
    QLabel* timeLabel_;
    CallRecord callRecord_;
};
