/*
 * The contacts tab: a search bar across the top, the sectioned list with an index strip and a
 * floating section header, and a results list shown over it while searching. Contacts load on a
 * worker behind a progress overlay. Each load is numbered, and hudWasHidden keeps only loads newer
 * than the last one shown before creatTableView hands the snapshot to the list. A load starts with
 * the view, on a "RELOADCONTACTS" post, or on appearing when the snapshot is out of date. A tapped
 * row stores its name and opens the details.
 */
#include "shell/contacts/AddressBookViewController.h"

#include "platform/core/UserDefaults.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Toast.h"
#include "platform/ui/UrlOpener.h"
#include "services/search/NewestTextWorker.h"
#include "services/search/SearchCoreManager.h"
#include "services/state/DefaultsKeys.h"
#include "shell/contacts/AddressBookDetailViewController.h"
#include "shell/contacts/ContactListModel.h"
#include "shell/contacts/ContactRowDelegate.h"
#include "shell/contacts/ContactSectionKey.h"
#include "shell/contacts/ContactsLoader.h"
#include "shell/contacts/SearchResultsModel.h"
#include "shell/contacts/SectionIndexStrip.h"

#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>

namespace {

const QColor kBrown(153, 102, 51);

// Drawn in code as a 28-pixel picture: a grey ring of radius 6.5 around (12,12) and a handle out
// to (22,22), so no resource file is needed.
QIcon magnifier() {
    QPixmap picture(28, 28);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x8e, 0x8e, 0x93), 2.2));
    painter.drawEllipse(QPointF(12, 12), 6.5, 6.5);
    painter.drawLine(QPointF(17, 17), QPointF(22, 22));
    return QIcon(picture);
}

// Shared setup for the contact list and the results list, so both look and scroll alike; each list
// is the parent of its delegate.
QListView* newList(QWidget* parent, const char* name) {
    auto* list = new QListView(parent);
    list->setObjectName(name);
    list->setFrameShape(QFrame::NoFrame);
    list->setStyleSheet("QListView { background: white; border: none; }");
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setItemDelegate(new ContactRowDelegate(list));
    return list;
}

}  // namespace

AddressBookViewController::AddressBookViewController(const Common& calling, QObject* parent)
    : ViewControllerBase(parent), calling_(calling), contents_(std::make_shared<const AddressBookContents>()) {
    tabBarItem().title = QStringLiteral("联系人");
    tabBarItem().imagePath = QStringLiteral("adb");
    // The job searches one text and returns a closure that holds copies of both id lists and the
    // text. That closure hands them to showResults, which drops them if the text has changed
    // since.
    searchWorker_ = new NewestTextWorker(
        [this](const QString& text) -> NewestTextWorker::Deliver {
            QList<int> byName, byPhone;
            SearchCoreManager::share().Search(text, nullptr, &byName, &byPhone);
            return [this, text, byName, byPhone] { showResults(text, byName, byPhone); };
        },
        this);
}

AddressBookViewController::~AddressBookViewController() {
    // The callback holds only a QPointer, but removing the observer stops the center from calling
    // for a screen that is gone.
    if (reloadObserver_) platform::NotificationCenter::defaultCenter().removeObserver(reloadObserver_);
}

void AddressBookViewController::viewDidLoad() {
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(false);
    setTitle(QStringLiteral("通讯录"));
    QWidget* root = view();
    root->setObjectName("addressBookView");
    root->setAttribute(Qt::WA_StyledBackground);
    root->setStyleSheet("#addressBookView { background: rgb(237,237,237); }");
    // Resizes of the root view come back through eventFilter to lay the children out again.
    root->installEventFilter(this);

    searchArea_ = new QWidget(root);
    searchArea_->setObjectName("searchArea");
    searchArea_->setAttribute(Qt::WA_StyledBackground);
    searchArea_->setStyleSheet(
        "#searchArea { background: #c9c9ce; border-bottom: 1px solid #b4b4b9; }"
        " QLineEdit { background: white; border: none; border-radius: 5px; font-size: 14px;"
        " padding: 0 4px; selection-background-color: rgb(153,102,51); }"
        " QPushButton { color: rgb(153,102,51); font-size: 16px; border: none; background: transparent; }");
    searchBar_ = new QLineEdit(searchArea_);
    searchBar_->setObjectName("searchBar");
    searchBar_->setPlaceholderText(QStringLiteral("输入字母、汉字或电话号码搜索"));
    searchBar_->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    searchBar_->addAction(magnifier(), QLineEdit::LeadingPosition);
    searchBar_->setClearButtonEnabled(true);
    searchBar_->installEventFilter(this);  // the cancel button comes with the focus
    QPalette palette = searchBar_->palette();
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::PlaceholderText, QColor(0x8e, 0x8e, 0x93));
    searchBar_->setPalette(palette);
    connect(searchBar_, &QLineEdit::textChanged, this,
            [this](const QString& text) { shouldReloadTableForSearchString(text); });
    cancelButton_ = new QPushButton(QStringLiteral("取消"), searchArea_);
    cancelButton_->setObjectName("searchCancel");
    cancelButton_->hide();
    connect(cancelButton_, &QPushButton::clicked, this, [this] { endSearch(); });

    // Posts may come from any thread; the screen is only touched on its own.
    auto self = std::make_shared<QPointer<AddressBookViewController>>(this);
    reloadObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("RELOADCONTACTS"), [self](const std::optional<QString>&) {
            auto reload = [self] {
                if (auto* screen = self->data()) screen->reloadContactAgain();
            };
            // A post on the main thread reloads at once. A post from another thread is queued to
            // the application object on the main thread, where the QPointer is read.
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                reload();
            else
                QMetaObject::invokeMethod(QCoreApplication::instance(), reload, Qt::QueuedConnection);
        });

    // Geometry is set first, so the overlay started next covers a laid-out view.
    layoutViews();
    startLoading(QStringLiteral("正在为你刷新通讯录分组信息..."));
}

void AddressBookViewController::viewWillAppear(bool) {
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(true);
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post(QStringLiteral("showtabBar"));
    center.post(QStringLiteral("hideTabBarCallViewNotification"));
    // Persons added elsewhere (the dial pad's new-contact screen) meanwhile
    // would otherwise stay out of the list until the next start.
    if (!isLoading() && contents_->isOutOfDate()) reloadContactAgain();
}

bool AddressBookViewController::eventFilter(QObject* watched, QEvent* event) {
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize) layoutViews();
    // Focus changes also trigger a relayout, because whether the cancel button shows depends on
    // focus as well as on text.
    if (watched == searchBar_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) layoutViews();
    return ViewControllerBase::eventFilter(watched, event);
}

void AddressBookViewController::layoutViews() {
    // The bars of the phone are not above this view here, so the search bar
    // sits on top and the list takes the rest down to the tab bar.
    const QRect area = view()->rect();
    searchArea_->setGeometry(0, 0, area.width(), kSearchBarHeight);
    const bool searching = !searchText_.isEmpty() || searchBar_->hasFocus();
    const int cancelWidth = searching ? 52 : 0;
    cancelButton_->setVisible(searching);
    cancelButton_->setGeometry(area.width() - cancelWidth, 0, cancelWidth, kSearchBarHeight);
    // For a 320-wide view while searching, cancelWidth is 52 and the button sits at x 268. The
    // field is then 320 - 16 - 52 + 8 = 260 wide from x 8, so it ends at 268 against the button.
    // Otherwise the field is 304 wide and ends 8 before the edge. Its height, kSearchBarHeight -
    // 20 at y 10, leaves 10 above and below.
    searchBar_->setGeometry(8, 10, area.width() - 16 - cancelWidth + (searching ? 8 : 0), kSearchBarHeight - 20);
    // The lists fill everything under the search area; max keeps the height at 0 rather than
    // negative in a very short view.
    const QRect list(0, kSearchBarHeight, area.width(), std::max(0, area.height() - kSearchBarHeight));
    if (dataTableView_) dataTableView_->setGeometry(list);
    if (searchResultsView_) searchResultsView_->setGeometry(list);
    // list.right() is width - 1, so this x puts the strip's right edge on the view's right edge.
    if (sectionIndex_)
        sectionIndex_->setGeometry(list.right() - SectionIndexStrip::kWidth + 1, list.top(), SectionIndexStrip::kWidth,
                                   list.height());
    if (HUD_) HUD_->setGeometry(area);
    if (floatingHeader_) updateFloatingHeader();
}

void AddressBookViewController::startLoading(const QString& text) {
    // Each load takes the next number, which hudWasHidden compares with the last load shown.
    const int generation = ++loadsStarted_;
    // Written by the worker, read here after the overlay has hidden.
    auto loaded = std::make_shared<std::shared_ptr<const AddressBookContents>>();
    auto* hud = new platform::ui::ProgressOverlay(view());
    hud->setLabelText(text);
    hud->setRemoveFromSuperViewOnHide(true);
    // Both closures hold the shared slot, so it lives until the overlay has hidden and handed the
    // result over.
    hud->setHiddenHandler([this, loaded, generation] { hudWasHidden(*loaded, generation); });
    // HUD_ points at the newest overlay; layoutViews sizes it and the list code raises it.
    HUD_ = hud;
    hud->showWhileExecuting(
        [loaded](platform::ui::ProgressOverlay::Progress&) {
            *loaded = ContactsLoader::againGetTheContact1(SearchCoreManager::share());
        },
        true);
}

void AddressBookViewController::reloadContactAgain() {
    if (!isViewLoaded()) return;  // the first load comes with the view
    startLoading(QStringLiteral("正在为你更新通讯录..."));
}

void AddressBookViewController::hudWasHidden(std::shared_ptr<const AddressBookContents> loaded, int generation) {
    // A load that finishes after a later one has been shown brings older news.
    if (generation <= shownLoad_) return;
    shownLoad_ = generation;
    // An empty result keeps the previous snapshot, but the list is still built or refreshed below.
    if (loaded) contents_ = std::move(loaded);
    creatTableView();
    // A search typed before or during the load runs again, so its results point into the new
    // snapshot.
    if (!searchText_.isEmpty()) searchBarTextDidChange(searchText_);
}

void AddressBookViewController::creatTableView() {
    // The widgets are built once, on the first load that is shown; later loads only hand over
    // their snapshot at the end.
    if (!dataTableView_) {
        QWidget* root = view();
        listModel_ = new ContactListModel(this);
        dataTableView_ = newList(root, "contactsTable");
        // Rows of two heights; laid out in batches so a long book never
        // holds the main thread for long.
        dataTableView_->setLayoutMode(QListView::Batched);
        dataTableView_->setBatchSize(200);
        dataTableView_->setModel(listModel_);
        // The service row places its call on press; every row, the service row included, goes on
        // to the click handler below.
        connect(dataTableView_, &QListView::pressed, this, [this](const QModelIndex& index) {
            if (listModel_->kindAt(index.row()) == ContactListModel::RowKind::ServiceButton) CallKeFu();
        });
        connect(dataTableView_, &QListView::clicked, this, [this](const QModelIndex& index) {
            // The service row is a button: it keeps no selection once tapped.
            if (listModel_->kindAt(index.row()) == ContactListModel::RowKind::ServiceButton)
                dataTableView_->clearSelection();
            selectListRow(index.row());
        });

        // The header is a child of the list, so the viewport geometry used in updateFloatingHeader
        // is in its own coordinates.
        floatingHeader_ = new platform::ui::Label(dataTableView_);
        floatingHeader_->setObjectName("floatingSectionHeader");
        floatingHeader_->setStyleSheet(
            "QLabel { background: #e8e8ec; color: #55555a; font-size: 14px; font-weight: bold; }");
        floatingHeader_->setIndent(12);  // where the list's own headers put their letter
        floatingHeader_->hide();
        connect(dataTableView_->verticalScrollBar(), &QScrollBar::valueChanged, this,
                [this] { updateFloatingHeader(); });

        sectionIndex_ = new SectionIndexStrip(root);
        connect(sectionIndex_, &SectionIndexStrip::sectionChosen, this, [this](int section) { showSection(section); });

        resultsModel_ = new SearchResultsModel(this);
        searchResultsView_ = newList(root, "searchResultsTable");
        searchResultsView_->setUniformItemSizes(true);
        searchResultsView_->setModel(resultsModel_);
        // Stays hidden until showResults has results to show.
        searchResultsView_->hide();
        connect(searchResultsView_, &QListView::clicked, this,
                [this](const QModelIndex& index) { selectSearchRow(index.row()); });
        dataTableView_->show();
        sectionIndex_->show();
        layoutViews();
    }
    listModel_->setContents(contents_);
    updateFloatingHeader();
    // Without this, the widgets created above would cover the overlay of a load that is still
    // running.
    if (HUD_) HUD_->raise();
}

void AddressBookViewController::updateFloatingHeader() {
    // The header of the section at the top stays in sight while its rows
    // scroll under it, until the next section's header pushes it up.
    const QModelIndex top = dataTableView_->indexAt(QPoint(1, 0));
    const int section = top.isValid() ? listModel_->sectionAt(top.row()) : -1;
    // A negative section means the top row belongs to no section, so no header floats.
    if (section < 0) {
        floatingHeader_->hide();
        return;
    }
    const QRect area = dataTableView_->viewport()->geometry();
    int y = 0;
    if (section + 1 < ContactSectionKey::kSectionCount) {
        const QRect next = dataTableView_->visualRect(listModel_->index(listModel_->headerRow(section + 1)));
        // With header height H, when the next header's top is at 10 and 10 < H, y is 10 - H. The
        // floating header's bottom then meets the next header and slides up with it. The last
        // section has no next header, so y stays 0.
        if (next.isValid() && next.top() < ContactRowDelegate::kHeaderHeight)
            y = next.top() - ContactRowDelegate::kHeaderHeight;
    }
    floatingHeader_->setText(QString(ContactSectionKey::sectionOrder().at(section)));
    floatingHeader_->setGeometry(area.left(), area.top() + y, area.width(), ContactRowDelegate::kHeaderHeight);
    floatingHeader_->show();
    floatingHeader_->raise();
}

void AddressBookViewController::showSection(int section) {
    if (!dataTableView_) return;
    // A negative section scrolls to row 0, the very top of the list.
    const int row = section < 0 ? 0 : listModel_->headerRow(section);
    dataTableView_->scrollTo(listModel_->index(row), QAbstractItemView::PositionAtTop);
    // This is called directly because scrollTo sends no valueChanged when the row is already at
    // the top.
    updateFloatingHeader();
}

void AddressBookViewController::CallKeFu() {
    const QString number = platform::UserDefaults::standard().string(keys::KefuCall).value_or(QString());
    // The button is always there; an empty "phone" in the configuration is no number to hand on.
    if (number.trimmed().isEmpty()) {
        platform::ui::Toast::show(QStringLiteral("没有客服电话号码"), view());
        return;
    }
    platform::ui::UrlOpener::openOrTell(QStringLiteral("tel:%1").arg(number), view());
}

bool AddressBookViewController::shouldReloadTableForSearchString(const QString& text) {
    searchBarTextDidChange(text);
    // Always returns true; the work is done in searchBarTextDidChange.
    return true;
}

void AddressBookViewController::searchBarTextDidChange(const QString& text) {
    searchText_ = text;
    if (text.isEmpty()) {
        // An empty text needs no search: any pending search is cancelled, and the old results are
        // cleared and hidden.
        searchWorker_->cancel();
        searchByName_.clear();
        searchByPhone_.clear();
        resultsText_.clear();
        if (resultsModel_) resultsModel_->clear();
        if (searchResultsView_) searchResultsView_->hide();
        // The relayout hides the cancel button again unless the field still has focus.
        layoutViews();
        return;
    }
    // Every change is posted; answers for texts typed over since are dropped in showResults.
    searchWorker_->post(text);
    layoutViews();  // the cancel button comes with the text
}

void AddressBookViewController::showResults(const QString& text, const QList<int>& byName, const QList<int>& byPhone) {
    if (text != searchText_) return;  // typed over meanwhile: the newer text's answer follows
    searchByName_ = byName;
    searchByPhone_ = byPhone;
    qDebug().noquote() << QStringLiteral("searchByName=====%1").arg(searchByName_.size());
    qDebug().noquote() << QStringLiteral("searchByName=====%1").arg(searchByPhone_.size());
    // Before the first load has built the views, the ids are only kept; hudWasHidden runs the
    // search again from searchText_ once the views exist.
    if (!resultsModel_) return;  // nothing loaded yet to show them in
    resultsText_ = text;
    // The model gets the current snapshot together with the ids, so the ids are looked up in the
    // same contents.
    resultsModel_->setResults(contents_, searchByName_, searchByPhone_);
    searchResultsView_->show();
    searchResultsView_->raise();
    if (HUD_) HUD_->raise();
    layoutViews();
}

void AddressBookViewController::endSearch() {
    searchBar_->clear();
    searchBar_->clearFocus();
    layoutViews();
}

void AddressBookViewController::selectListRow(int row) {
    const platform::Person* person = listModel_ ? listModel_->personAt(row) : nullptr;
    if (!person) return;
    // The person is copied before the selection is cleared, so the details keep their own person
    // after a later load replaces the snapshot the pointer reads from.
    const platform::Person chosen = *person;
    dataTableView_->clearSelection();
    openDetails(chosen);
}

void AddressBookViewController::selectSearchRow(int row) {
    const platform::Person* person = resultsModel_ ? resultsModel_->personAt(row) : nullptr;
    if (!person) return;
    const platform::Person chosen = *person;
    searchResultsView_->clearSelection();
    openDetails(chosen);
}

void AddressBookViewController::openDetails(const platform::Person& person) {
    // The details show and call with the name of the tapped row; a row
    // without text leaves no name behind.
    auto& defaults = platform::UserDefaults::standard();
    const QString shown = person.compositeName();
    if (shown.isEmpty())
        defaults.remove(keys::PhoneName);
    else
        defaults.setString(keys::PhoneName, shown);
    auto* details = new AddressBookDetailViewController(person, calling_);
    // The details are pushed when there is a navigation controller, otherwise presented.
    if (auto* nav = navigationController())
        nav->pushViewController(details, true);
    else
        presentViewController(details, true);
}
