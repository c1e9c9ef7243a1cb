/*
 * Holds a copy of the dial-pad matches and the text typed for them. setResults swaps both inside a
 * model reset. data serves name and phone, and gives every row the same typed text, which
 * ContactCell marks.
 */
#include "shell/dialpad/ContactResultsModel.h"

ContactResultsModel::ContactResultsModel(QObject* parent) : QAbstractListModel(parent) {}

void ContactResultsModel::setResults(const QList<Contact>& contacts, const QString& typed) {
    beginResetModel();
    contacts_ = contacts;
    typed_ = typed;
    endResetModel();
}

int ContactResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(contacts_.size());
}

QVariant ContactResultsModel::data(const QModelIndex& index, int role) const {
    // Guards against rows past the list end as well as invalid indexes.
    if (!index.isValid() || index.row() >= contacts_.size()) return {};
    const Contact& contact = contacts_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return contact.name;
    case PhoneRole:
        return contact.phone;
    case TypedRole:
        return typed_;
    default:
        return {};
    }
}
