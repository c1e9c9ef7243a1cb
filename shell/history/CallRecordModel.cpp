#include "shell/history/CallRecordModel.h"

CallRecordModel::CallRecordModel(QObject* parent) : QAbstractListModel(parent) {}

void CallRecordModel::setRecords(const QList<CallRecord>& records) {
    beginResetModel();
    records_ = records;
    endResetModel();
}

CallRecord CallRecordModel::recordOf(const QModelIndex& index) {
    auto* model = qobject_cast<const CallRecordModel*>(index.model());
    return model ? model->recordAt(index.row()) : CallRecord{};
}

int CallRecordModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(records_.size());
}

QVariant CallRecordModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= records_.size()) return {};
    if (role == Qt::DisplayRole) return records_[index.row()].phoneName;
    return {};
}
