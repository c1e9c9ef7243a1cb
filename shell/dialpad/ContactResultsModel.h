#pragma once
#include "services/db/Contact.h"

#include <QAbstractListModel>
#include <QList>

// The dial pad's search results: one row per matching number, with the
// text typed so far for marking.
class ContactResultsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { PhoneRole = Qt::UserRole + 1, TypedRole };

    explicit ContactResultsModel(QObject* parent = nullptr);

    void setResults(const QList<Contact>& contacts, const QString& typed);
    const QList<Contact>& contacts() const { return contacts_; }
    const QString& typed() const { return typed_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<Contact> contacts_;
    QString typed_;
};
