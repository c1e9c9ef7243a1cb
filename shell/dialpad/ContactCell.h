#pragma once
#include "services/db/Contact.h"

#include <QWidget>

class QLabel;

// A search result row: contact icon, name, call symbol and number, with
// the typed digits marked in the number.
class ContactCell : public QWidget {
    Q_OBJECT
public:
    explicit ContactCell(QWidget* parent = nullptr);

    void setContact(const Contact& contact, const QString& typed = {});
    const Contact& contact() const { return contact_; }
    QLabel* nameLabel() const { return nameLabel_; }
    QLabel* numberLabel() const { return numberLabel_; }

    // The number as rich text with the first occurrence of the typed text marked.
    static QString highlighted(const QString& number, const QString& typed);

private:
    QLabel* nameLabel_;
    QLabel* numberLabel_;
    Contact contact_;
};
