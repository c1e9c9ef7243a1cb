/*
 * Builds fresh AddressBookContents on the loading thread and feeds the search engine in the same
 * pass. A load first waits a bounded time for the access request to answer. It then reads people
 * in name order, files each by ContactSectionKey, adds each with its cleaned numbers, and ends
 * with FinishLoading. The short overload uses the platform's access request and kAccessWait; the
 * long one takes both from the caller.
 */
#include "shell/contacts/ContactsLoader.h"

#include "platform/addressbook/AddressBook.h"
#include "services/search/SearchCoreManager.h"
#include "services/state/NumberText.h"
#include "shell/contacts/ContactSectionKey.h"

#include <QDebug>

#include <condition_variable>
#include <mutex>

namespace {

struct AccessAnswer {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
};

}  // namespace

bool ContactsLoader::waitForAccess(const AccessRequest& request, std::chrono::milliseconds wait) {
    // Shared with the completion, which may outlive this wait.
    auto answer = std::make_shared<AccessAnswer>();
    // The completion may run on any thread, or even before the wait below starts; done records the
    // answer either way.
    request([answer](bool) {
        std::lock_guard lock(answer->mutex);
        answer->done = true;
        answer->answered.notify_all();
    });
    std::unique_lock lock(answer->mutex);
    // The predicate covers spurious wakeups and an answer that came first; the result is true only
    // once done is set within the wait.
    return answer->answered.wait_for(lock, wait, [&] { return answer->done; });
}

QStringList ContactsLoader::searchNumbers(const QStringList& phones) {
    QStringList numbers;
    numbers.reserve(phones.size());
    for (const QString& number : phones)
        numbers.append(services::NumberText::cleaned(number, services::NumberText::kDashPlus));
    return numbers;
}

std::shared_ptr<const AddressBookContents> ContactsLoader::againGetTheContact1(SearchCoreManager& search) {
    return againGetTheContact1(
        search, [](std::function<void(bool)> completion) { platform::AddressBook::requestAccess(completion); },
        kAccessWait);
}

std::shared_ptr<const AddressBookContents> ContactsLoader::againGetTheContact1(SearchCoreManager& search,
                                                                               const AccessRequest& request,
                                                                               std::chrono::milliseconds accessWait) {
    auto contents = std::make_shared<AddressBookContents>();
    // The answer itself is not needed: without access the book has nobody.
    if (!waitForAccess(request, accessWait)) qWarning() << "address book: no answer to the access request in time";
    const platform::AddressBook book;
    contents->revision = book.revision();
    // Access is read here rather than from the completion's flag, so a late or missing answer
    // still records the current state.
    contents->withAccess = platform::AddressBook::accessGranted();
    const QList<platform::Person> people = book.allPeopleSortedByName();
    for (const platform::Person& person : people) {
        const QString name = person.compositeName();
        contents->add(person, ContactSectionKey::forName(name));
        search.AddContact(person.recordId, name, searchNumbers(person.phones));
    }
    // Here, on the loading thread, rather than on the first keystroke.
    search.FinishLoading();
    return contents;
}
