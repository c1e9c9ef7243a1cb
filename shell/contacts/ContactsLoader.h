#pragma once
#include "shell/contacts/AddressBookContents.h"

#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

class SearchCoreManager;

// Loads the address book for the contacts list, on the loading thread: asks
// for access, reads every person in name order, files each under its
// section and hands it to the search engine (which keeps the entry of an id
// it already holds, so a reload adds only new persons).
class ContactsLoader {
public:
    using AccessRequest = std::function<void(std::function<void(bool granted)> completion)>;

    // How long a load waits for the answer to the access request.
    static constexpr std::chrono::milliseconds kAccessWait{10000};

    static std::shared_ptr<const AddressBookContents> againGetTheContact1(SearchCoreManager& search);
    static std::shared_ptr<const AddressBookContents> againGetTheContact1(SearchCoreManager& search,
                                                                          const AccessRequest& request,
                                                                          std::chrono::milliseconds accessWait);

    // Waits for the request's completion, which may run on any thread or
    // never; false when no answer came in time. A late answer is harmless.
    static bool waitForAccess(const AccessRequest& request, std::chrono::milliseconds wait);

    // The numbers as the search engine gets them: each "+" and each "-"
    // removed, blanks kept.
    static QStringList searchNumbers(const QStringList& phones);
};
