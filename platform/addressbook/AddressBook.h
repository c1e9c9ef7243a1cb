#pragma once
#include "platform/addressbook/Person.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

// The phone's address book, kept as a vCard 3.0 file in the data directory.
// The persons are read from the file once and kept in memory, indexed by
// record id; changes go to the file and to the memory together, and a file
// replaced from outside is read again. An AddressBook object is a snapshot
// taken when it is created (it shares the memory, no copy is made); it can be
// created and read on any thread.
class AddressBook {
public:
    enum class SortOrdering { ByFirstName, ByLastName };

    AddressBook();

    // Asks for access; the completion runs before this returns, on the
    // calling thread, with the answer.
    static void requestAccess(const std::function<void(bool granted)>& completion);
    static bool accessGranted();
    // Lets the demo and tests play a user who refused access.
    static void setAccessGranted(bool granted);

    // Without access the address book yields no people.
    QList<Person> allPeople() const;
    // Sorted by name under the given ordering (the user's by default).
    QList<Person> allPeopleSortedByName() const { return allPeopleSortedByName(sortOrdering()); }
    QList<Person> allPeopleSortedByName(SortOrdering ordering) const;
    std::optional<Person> personWithRecordId(std::int32_t recordId) const;
    // The same without a copy; null when absent or without access. Valid
    // while this snapshot lives.
    const Person* findPerson(std::int32_t recordId) const;
    // Grows whenever the persons in memory are replaced (a change, a file
    // read again): equal revisions hold the same persons.
    std::uint64_t revision() const;
    static bool comparePeopleByName(const Person& a, const Person& b, SortOrdering ordering);
    static SortOrdering sortOrdering();

    // Saves a new person and returns its record id (larger than every id
    // given before), or 0 when the file cannot be written.
    static std::int32_t addPerson(const Person& person);
    static std::int32_t createPerson(const QString& firstName, const QString& lastName, const QStringList& phones);
    static bool updatePerson(const Person& person);
    static bool removePerson(std::int32_t recordId);

    // DATA/AddressBook/contacts.vcf
    static QString storePath();

    struct Snapshot;

private:
    std::shared_ptr<const Snapshot> snapshot_;
};

}  // namespace platform
