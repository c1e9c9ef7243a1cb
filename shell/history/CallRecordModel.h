#pragma once
#include "services/db/CallRecord.h"

#include <QAbstractListModel>
#include <QList>

// Rows of the call history for the list views; the cells draw them.
class CallRecordModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit CallRecordModel(QObject* parent = nullptr);

    void setRecords(const QList<CallRecord>& records);
    const QList<CallRecord>& records() const { return records_; }
    // The record of a row (an empty one outside the list).
    CallRecord recordAt(int row) const { return records_.value(row); }
    static CallRecord recordOf(const QModelIndex& index);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<CallRecord> records_;
};
