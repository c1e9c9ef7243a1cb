#pragma once
#include "platform/addressbook/Person.h"
#include "platform/ui/ViewControllerBase.h"

#include <QStringList>

class Common;

class QLabel;
class QListView;
class QStringListModel;

// One contact: the name the contacts list stored ("PhoneName") and the
// person's numbers as stored; tapping a number calls it through the
// call-type choice. The screen keeps its own copy of the person, so a
// reload of the list behind it changes nothing here.
class AddressBookDetailViewController : public platform::ui::ViewControllerBase {
    Q_OBJECT
public:
    AddressBookDetailViewController(const platform::Person& person, const Common& calling, QObject* parent = nullptr);

    const platform::Person& aPerson() const { return aPerson_; }
    QLabel* PeoName() const { return PeoName_; }
    QString callNum() const { return callNum_; }
    const QStringList& phoneList() const { return phoneList_; }
    QListView* numbersView() const { return numbers_; }

    // A tap on the number at a row.
    void selectRow(int row);
    void callAction();
    // Back to the contacts list, the navigation root.
    void backTohome();
    // The edit sheet; the screen holds no contact editor, so it only closes.
    void bianji();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void chooseBarShow();

    const Common& calling_;
    platform::Person aPerson_;
    QLabel* PeoName_ = nullptr;
    QString name_;
    QListView* numbers_ = nullptr;
    QStringListModel* numbersModel_ = nullptr;
    QString callNum_;
    QStringList phoneList_;
};
