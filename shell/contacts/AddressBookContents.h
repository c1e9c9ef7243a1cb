#pragma once
#include "platform/addressbook/Person.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>

// What one load of the address book gives the contacts list: the persons of
// each section in name order and every person by record id. A load builds
// a fresh one on its worker thread; once handed to the screen it is only
// read, so the screen never sees one half built.
class AddressBookContents {
public:
    // All 27 sections, each empty.
    AddressBookContents();

    void add(const platform::Person& person, const QString& sectionKey);

    // Section i of the section order.
    const QList<platform::Person>& section(int index) const;
    const platform::Person* person(int recordId) const;
    int personCount() const { return static_cast<int>(contactDic.size()); }

    // The address book changed since this was read (or access was given or
    // taken back since).
    bool isOutOfDate() const;

    // What the load read: the address book's revision, and whether it had access.
    std::uint64_t revision = 0;
    bool withAccess = false;
    // Section key ("A" to "Z", "#") to its persons.
    QHash<QString, QList<platform::Person>> sectionDic;
    // Record id to person.
    QHash<int, platform::Person> contactDic;
};
