/*
 * Presents one flat list model over two id lists, name matches first and phone matches after, read
 * from a shared snapshot of the address book contents. setResults resets the model and keeps only
 * the ids the snapshot holds. personAt maps a row into the right list, and data reads the name or
 * record id from that person.
 */
#include "shell/contacts/SearchResultsModel.h"

namespace {
// Keeps the ids in their given order; a duplicate id is kept and becomes its own row.
QList<int> known(const AddressBookContents& contents, const QList<int>& ids) {
    QList<int> kept;
    kept.reserve(ids.size());
    for (int id : ids)
        if (contents.person(id)) kept.append(id);
    return kept;
}
}  // namespace

SearchResultsModel::SearchResultsModel(QObject* parent) : QAbstractListModel(parent) {}

void SearchResultsModel::setResults(std::shared_ptr<const AddressBookContents> contents, const QList<int>& searchByName,
                                    const QList<int>& searchByPhone) {
    beginResetModel();
    contents_ = std::move(contents);
    // Without contents both lists are emptied, so rowCount drops to zero; clear relies on this.
    searchByName_ = contents_ ? known(*contents_, searchByName) : QList<int>{};
    searchByPhone_ = contents_ ? known(*contents_, searchByPhone) : QList<int>{};
    endResetModel();
}

void SearchResultsModel::clear() {
    setResults(nullptr, {}, {});
}

int SearchResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(searchByName_.size() + searchByPhone_.size());
}

const platform::Person* SearchResultsModel::personAt(int row) const {
    if (!contents_ || row < 0 || row >= rowCount()) return nullptr;
    const int names = static_cast<int>(searchByName_.size());
    // Rows below the name count index searchByName_, the rest index searchByPhone_ less that
    // count: with 3 name ids and 2 phone ids, row 4 reads searchByPhone_[1].
    return contents_->person(row < names ? searchByName_[row] : searchByPhone_[row - names]);
}

QVariant SearchResultsModel::data(const QModelIndex& index, int role) const {
    const platform::Person* person = index.isValid() ? personAt(index.row()) : nullptr;
    if (!person) return {};
    if (role == Qt::DisplayRole) return person->compositeName();
    if (role == RecordIdRole) return person->recordId;
    return {};
}
