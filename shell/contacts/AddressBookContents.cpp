/*
 * One loaded snapshot: add puts each person both into its section's list, in the order added, and
 * into the record-id map.
 */
#include "shell/contacts/AddressBookContents.h"

#include "platform/addressbook/AddressBook.h"
#include "shell/contacts/ContactSectionKey.h"

AddressBookContents::AddressBookContents() {
    // Every key of the section order gets an empty list up front, so section() finds each one even
    // when no person falls in it.
    for (QChar key : ContactSectionKey::sectionOrder()) sectionDic.insert(QString(key), {});
}

void AddressBookContents::add(const platform::Person& person, const QString& sectionKey) {
    sectionDic[sectionKey].append(person);
    // A repeated record id replaces the earlier person in this map, while the section list keeps
    // both.
    contactDic.insert(person.recordId, person);
}

const QList<platform::Person>& AddressBookContents::section(int index) const {
    static const QList<platform::Person> none;
    const QString& order = ContactSectionKey::sectionOrder();
    // An index out of range, or a key absent from the map, gets the shared static empty list, so
    // callers always receive a valid reference.
    if (index < 0 || index >= order.size()) return none;
    const auto it = sectionDic.constFind(QString(order.at(index)));
    return it == sectionDic.constEnd() ? none : *it;
}

const platform::Person* AddressBookContents::person(int recordId) const {
    const auto it = contactDic.constFind(recordId);
    return it == contactDic.constEnd() ? nullptr : &*it;
}

bool AddressBookContents::isOutOfDate() const {
    return platform::AddressBook().revision() != revision || platform::AddressBook::accessGranted() != withAccess;
}
