#include "bench/common/BenchAddressBook.h"

#include "platform/addressbook/AddressBook.h"
#include "platform/addressbook/VCardFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

void writeBenchAddressBook(const std::vector<BenchContact>& contacts) {
    QList<platform::Person> people;
    people.reserve(static_cast<qsizetype>(contacts.size()));
    for (const BenchContact& c : contacts) {
        platform::Person p;
        p.recordId = c.id;
        p.firstName = c.firstName;
        p.lastName = c.lastName;
        p.phones = c.phones;
        people << p;
    }
    QDir().mkpath(QFileInfo(platform::AddressBook::storePath()).absolutePath());
    QFile file(platform::AddressBook::storePath());
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(platform::VCardFile::write(people).toUtf8());
}
