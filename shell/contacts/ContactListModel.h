#pragma once
#include "shell/contacts/AddressBookContents.h"

#include <QAbstractListModel>
#include <QList>

#include <array>
#include <memory>

// The contacts list as rows: the customer-service button first, then for
// each of the 27 sections its header (shown also when the section is empty)
// and its persons.
class ContactListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class RowKind { ServiceButton, SectionHeader, Person };
    enum Role { KindRole = Qt::UserRole + 1, RecordIdRole, SectionRole };

    explicit ContactListModel(QObject* parent = nullptr);

    // Shows other contents (a finished load); null shows 27 empty sections.
    void setContents(std::shared_ptr<const AddressBookContents> contents);
    const AddressBookContents& contents() const { return *contents_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    RowKind kindAt(int row) const;
    // The section of a header or person row, -1 for the button row.
    int sectionAt(int row) const;
    // The person at a row, nothing for other rows.
    const platform::Person* personAt(int row) const;
    // The row of a section's header.
    int headerRow(int section) const;

private:
    std::shared_ptr<const AddressBookContents> contents_;
    std::array<int, 27> headerRows_{};
    int rowCount_ = 0;
};
