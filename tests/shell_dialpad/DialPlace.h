#pragma once
#include "tests/shell_call/CallPlace.h"

#include "platform/addressbook/AddressBook.h"

// A small address book, indexed once per process: Chinese and Latin names,
// one person with two numbers.
inline void ensureAddressBook() {
    static bool done = [] {
        processDataDir();
        platform::AddressBook::createPerson(QStringLiteral("三"), QStringLiteral("张"),
                                            {QStringLiteral("138-0013-8000"), QStringLiteral("010 5432 1000")});
        platform::AddressBook::createPerson(QStringLiteral("Alice"), QStringLiteral("Smith"),
                                            {QStringLiteral("+1 555 0199")});
        platform::AddressBook::createPerson(QStringLiteral("四"), QStringLiteral("李"), {QStringLiteral("13912345678")});
        BrevinDAO::sharedInstance().initBrevinData(nullptr);
        return true;
    }();
    (void)done;
}
