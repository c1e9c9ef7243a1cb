/*
 * Lays the 27 sections out as one flat list: row 0 is the customer-service button, then each
 * section's header row and its persons. setContents records every header's row in headerRows_, in
 * ascending order, and sectionAt finds a row's section in that table by binary search; kindAt,
 * personAt and data all build on that.
 */
#include "shell/contacts/ContactListModel.h"

#include "shell/contacts/ContactSectionKey.h"

#include <algorithm>

ContactListModel::ContactListModel(QObject* parent) : QAbstractListModel(parent) {
    setContents(nullptr);
}

void ContactListModel::setContents(std::shared_ptr<const AddressBookContents> contents) {
    beginResetModel();
    // Null becomes an empty book, since the other members dereference contents_ without a check.
    contents_ = contents ? std::move(contents) : std::make_shared<const AddressBookContents>();
    int row = 1;  // after the button
    for (int i = 0; i < ContactSectionKey::kSectionCount; ++i) {
        headerRows_[i] = row;
        // A header plus one row per person: with 2 persons in A, 0 in B and 1 in C, the headers
        // sit at rows 1, 4 and 5.
        row += 1 + static_cast<int>(contents_->section(i).size());
    }
    rowCount_ = row;
    endResetModel();
}

int ContactListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rowCount_;
}

int ContactListModel::sectionAt(int row) const {
    if (row < 1 || row >= rowCount_) return -1;
    // The last header at or before the row: row 3 finds 4 as the first header above it, at index
    // 1, so section 0; row 4 finds 5, so section 1.
    const auto after = std::upper_bound(headerRows_.begin(), headerRows_.end(), row);
    return static_cast<int>(after - headerRows_.begin()) - 1;
}

ContactListModel::RowKind ContactListModel::kindAt(int row) const {
    if (row <= 0) return RowKind::ServiceButton;
    return headerRows_[sectionAt(row)] == row ? RowKind::SectionHeader : RowKind::Person;
}

const platform::Person* ContactListModel::personAt(int row) const {
    const int section = sectionAt(row);
    if (section < 0 || headerRows_[section] == row) return nullptr;
    return &contents_->section(section).at(row - headerRows_[section] - 1);
}

int ContactListModel::headerRow(int section) const {
    // A section out of range gives row 0, the top of the list.
    return section >= 0 && section < ContactSectionKey::kSectionCount ? headerRows_[section] : 0;
}

QVariant ContactListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount_) return {};
    const int row = index.row();
    const RowKind kind = kindAt(row);
    switch (role) {
    case Qt::DisplayRole:
        if (kind == RowKind::ServiceButton) return QStringLiteral("400客服电话");
        if (kind == RowKind::SectionHeader) return QString(ContactSectionKey::sectionOrder().at(sectionAt(row)));
        return personAt(row)->compositeName();
    case KindRole:
        return static_cast<int>(kind);
    case RecordIdRole:
        if (const auto* person = personAt(row)) return person->recordId;
        return {};
    case SectionRole:
        return sectionAt(row);
    default:
        return {};
    }
}

Qt::ItemFlags ContactListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return kindAt(index.row()) == RowKind::SectionHeader ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
