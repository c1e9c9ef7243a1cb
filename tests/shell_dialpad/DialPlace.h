#pragma once
#include "tests/shell_call/CallPlace.h"

#include "platform/addressbook/AddressBook.h"
#include "shell/dialpad/KeyboardView.h"
#include "shell/dialpad/KeyboardViewController.h"
#include "tests/support/IndexSearch.h"
#include "tests/support/ScreenCalling.h"

#include <QAbstractItemModel>
#include <QListView>

// A small address book, indexed once per process: Chinese and Latin names,
// one person with two numbers.
inline void ensureAddressBook() {
    static bool done = [] {
        processDataDir();
        platform::AddressBook::createPerson(QStringLiteral("三"), QStringLiteral("张"),
                                            {QStringLiteral("138-0013-8000"), QStringLiteral("010 5432 1000")});
        platform::AddressBook::createPerson(QStringLiteral("Alice"), QStringLiteral("Smith"),
                                            {QStringLiteral("+1 555 0199")});
        platform::AddressBook::createPerson(QStringLiteral("四"), QStringLiteral("李"),
                                            {QStringLiteral("13912345678")});
        BrevinDAO::sharedInstance().initBrevinData(nullptr);
        return true;
    }();
    (void)done;
}

// The dial pad as the first screen of the window, laid out and shown.
struct DialPad {
    // Typed text is looked up with `search`: the contact index unless the
    // test holds its own.
    explicit DialPad(CallPlace& place, ContactLookup::Search search = indexSearch()) {
        ensureAddressBook();
        screen = new KeyboardViewController(place.services, screenCalling(), std::move(search));
        place.root->view()->resize(320, 480);
        screen->view()->setParent(place.root->view());
        screen->view()->setGeometry(0, 0, 320, 431);
        screen->beginAppearance(true, false);
        screen->view()->show();
        screen->endAppearance(true, false);
        settle();
    }
    ~DialPad() { delete screen; }

    void type(const QString& digits) {
        for (QChar ch : digits) {
            const int tag = ch == '*' ? 9 : ch == '0' ? 10 : ch == '#' ? 11 : ch.digitValue() - 1;
            screen->keyboardView()->keyDown(tag);
        }
    }
    // The rows of the whole text on the display are in the list.
    bool rowsArrive() const {
        return waitFor([this] { return screen->rowsText() == screen->keyboardView()->text(); }, 10000);
    }
    QStringList rows() const {
        QStringList out;
        for (const Contact& c : screen->rows()) out << c.name + ":" + c.phone;
        return out;
    }
    QVariant shown(int row, int role) const {
        auto* model = screen->dataTableView()->model();
        return model->data(model->index(row, 0), role);
    }
    KeyboardViewController* screen;
};
