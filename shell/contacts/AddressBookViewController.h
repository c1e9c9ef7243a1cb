#pragma once
#include "platform/core/NotificationCenter.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/ViewControllerBase.h"
#include "shell/contacts/AddressBookContents.h"

#include <QList>
#include <QPointer>

#include <memory>

class Common;

class ContactListModel;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class NewestTextWorker;
class SearchResultsModel;
class SectionIndexStrip;

// The contacts tab: the address book in 27 sections by the pinyin initial
// of each name, a section index, the customer-service button on top of the
// list, and a search over the contact search engine, run on a worker of its
// own so that typing never waits for it (only the newest text is searched,
// and results show only while their text is the one typed). The address book is
// loaded under a busy overlay on the overlay's worker thread, into fresh
// contents that replace the shown ones on the main thread when it is done;
// "RELOADCONTACTS" loads it again.
class AddressBookViewController : public platform::ui::ViewControllerBase {
    Q_OBJECT
public:
    static constexpr int kSearchBarHeight = 50;

    explicit AddressBookViewController(const Common& calling, QObject* parent = nullptr);
    ~AddressBookViewController() override;

    // A load is running (its overlay shows).
    bool isLoading() const { return shownLoad_ < loadsStarted_; }
    // The observer of "RELOADCONTACTS".
    void reloadContactAgain();
    // Dials the customer-service number ("kefuCall", read at the tap).
    void CallKeFu();
    // The search display's question for a new search text: searches and answers yes.
    bool shouldReloadTableForSearchString(const QString& text);
    void searchBarTextDidChange(const QString& text);
    // A tap on a row of the list or of the search results.
    void selectListRow(int row);
    void selectSearchRow(int row);
    // Scrolls the list to a section's header; -1 to the top of the list.
    void showSection(int section);

    const AddressBookContents& contents() const { return *contents_; }
    const QList<int>& searchByName() const { return searchByName_; }
    const QList<int>& searchByPhone() const { return searchByPhone_; }
    // The text the shown results answer (empty: none shown).
    const QString& resultsText() const { return resultsText_; }
    // The parts of the screen; the list exists once the first load is done.
    QListView* dataTableView() const { return dataTableView_; }
    QListView* searchResultsView() const { return searchResultsView_; }
    QLineEdit* searchBar() const { return searchBar_; }
    SectionIndexStrip* sectionIndex() const { return sectionIndex_; }
    // The header of the section at the top of the list, kept in sight.
    QLabel* floatingHeader() const { return floatingHeader_; }
    platform::ui::ProgressOverlay* HUD() const { return HUD_.data(); }
    ContactListModel* listModel() const { return listModel_; }
    SearchResultsModel* resultsModel() const { return resultsModel_; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startLoading(const QString& text);
    void hudWasHidden(std::shared_ptr<const AddressBookContents> loaded, int generation);
    void creatTableView();
    void updateFloatingHeader();
    void layoutViews();
    void endSearch();
    void showResults(const QString& text, const QList<int>& byName, const QList<int>& byPhone);
    void openDetails(const platform::Person& person);

    const Common& calling_;
    std::shared_ptr<const AddressBookContents> contents_;
    QList<int> searchByName_;
    QList<int> searchByPhone_;
    QString searchText_;
    QString resultsText_;
    NewestTextWorker* searchWorker_ = nullptr;
    QWidget* searchArea_ = nullptr;
    QLineEdit* searchBar_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QListView* dataTableView_ = nullptr;
    ContactListModel* listModel_ = nullptr;
    QListView* searchResultsView_ = nullptr;
    SearchResultsModel* resultsModel_ = nullptr;
    SectionIndexStrip* sectionIndex_ = nullptr;
    QLabel* floatingHeader_ = nullptr;
    QPointer<platform::ui::ProgressOverlay> HUD_;
    platform::NotificationCenter::Token reloadObserver_ = 0;
    int loadsStarted_ = 0;
    int shownLoad_ = 0;
};
