#pragma once
#include "shell/contacts/AddressBookContents.h"

#include <QAbstractListModel>
#include <QList>

#include <memory>

// The search results list: one section, the name matches followed by the
// phone matches, each row showing the person's name.
class SearchResultsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { RecordIdRole = Qt::UserRole + 2 };

    explicit SearchResultsModel(QObject* parent = nullptr);

    // Ids that the contents do not hold (a person removed from the address
    // book after the search engine got it) are left out.
    void setResults(std::shared_ptr<const AddressBookContents> contents, const QList<int>& searchByName,
                    const QList<int>& searchByPhone);
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const platform::Person* personAt(int row) const;
    int nameMatchCount() const { return static_cast<int>(searchByName_.size()); }

private:
    std::shared_ptr<const AddressBookContents> contents_;
    QList<int> searchByName_;
    QList<int> searchByPhone_;
};
