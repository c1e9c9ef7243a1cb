#pragma once
// Shared by the contacts tests: the calling screens' place (data folder,
// window, recording engine) with an address book of the test's own and the
// contacts tab inside a navigation controller on the window's root.
#include "tests/shell_call/CallPlace.h"

#include "platform/addressbook/AddressBook.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressOverlay.h"
#include "services/search/SearchCoreManager.h"
#include "shell/contacts/AddressBookViewController.h"
#include "shell/contacts/ContactListModel.h"
#include "shell/contacts/ContactSectionKey.h"
#include "tests/support/ScreenCalling.h"

#include <QLineEdit>
#include <QListView>
#include <QStringList>

struct PersonRow {
    QString first;
    QString last;
    QStringList phones;
};

// Replaces every person of the address book (record ids keep growing) and
// empties the shared search engine, so each test starts from its own book.
inline QList<int> replaceAddressBook(const QList<PersonRow>& rows) {
    processDataDir();
    platform::AddressBook::setAccessGranted(true);
    for (const auto& person : platform::AddressBook().allPeople()) platform::AddressBook::removePerson(person.recordId);
    SearchCoreManager::share().Reset();
    QList<int> ids;
    for (const auto& row : rows) ids.append(platform::AddressBook::createPerson(row.first, row.last, row.phones));
    return ids;
}

class ContactsPlace : public CallPlace {
public:
    explicit ContactsPlace(const QList<PersonRow>& rows) {
        ids = replaceAddressBook(rows);
        root->view()->resize(320, 480);
    }

    ~ContactsPlace() {
        if (nav) {
            waitFor([this] { return !screen || !screen->isLoading(); });
            delete nav;
        }
    }

    // Opens the tab the way the main tab screen shows it, and waits for the
    // first load to be shown.
    AddressBookViewController* open(int height = 431) {
        screen = new AddressBookViewController(screenCalling());
        nav = new platform::ui::NavigationController(screen);
        nav->view()->setParent(root->view());
        nav->view()->setGeometry(0, 0, 320, height);
        nav->beginAppearance(true, false);
        nav->view()->show();
        nav->endAppearance(true, false);
        EXPECT_TRUE(waitFor([this] { return !screen->isLoading(); }));
        settle();
        return screen;
    }

    // The names shown under a section, in order.
    QStringList sectionNames(const QString& key) const {
        QStringList names;
        const int section = ContactSectionKey::sectionIndex(key);
        for (const auto& person : screen->contents().section(section)) names << person.compositeName();
        return names;
    }

    // Types a search text as the user does and waits for its results to show.
    void type(const QString& text) {
        screen->searchBar()->setText(text);
        if (text.isEmpty()) return;
        EXPECT_TRUE(waitFor([&] { return screen->resultsText() == text; }))
            << "no results shown for \"" << text.toStdString() << "\"";
    }

    QStringList resultNames() const {
        QStringList names;
        auto* model = screen->searchResultsView()->model();
        for (int row = 0; row < model->rowCount(); ++row) names << model->index(row, 0).data().toString();
        return names;
    }

    QList<int> ids;
    AddressBookViewController* screen = nullptr;
    platform::ui::NavigationController* nav = nullptr;
};
