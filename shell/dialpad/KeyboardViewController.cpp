/*
 * Runs the dial pad tab and acts as the pad's delegate, building the header, results list, call
 * history and pad when the view first loads. Typed text arrives in keyboardValueChanged, which
 * starts an asynchronous lookup. showFound accepts only results for the text still typed, and
 * showRows swaps them into the model. The history's visibility combines two flags,
 * historyInHierarchy_ (set while nothing is typed) and historyHidden_ (set while the banner covers
 * it), through isHistoryShown. The call bar is made on first need over the host's tab bar and
 * shown while a number is typed.
 */
#include "shell/dialpad/KeyboardViewController.h"

#include "platform/core/UserDefaults.h"
#include "platform/ui/DelayScheduler.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "services/db/BrevinDAO.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/NumberText.h"
#include "services/state/ServiceContext.h"
#include "shell/call/Common.h"
#include "shell/call/MainTabScreen.h"
#include "shell/dialpad/ContactCell.h"
#include "shell/dialpad/ContactLookup.h"
#include "shell/dialpad/ContactResultsModel.h"
#include "shell/dialpad/DialPadBanner.h"
#include "shell/dialpad/DialPadHeader.h"
#include "shell/dialpad/ScrollingNotice.h"
#include "shell/dialpad/KeyboardView.h"
#include "shell/dialpad/NewPersonViewController.h"
#include "shell/history/CallRecordViewController.h"

#include <QEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>

#include <utility>

KeyboardViewController::KeyboardViewController(const services::ServiceContext& context, const Common& calling,
                                               ContactLookup::Search search, QObject* parent)
    : ViewControllerBase(parent), calling_(calling), context_(context), search_(std::move(search)) {
    tabBarItem().title = QStringLiteral("拨号");
    tabBarItem().imagePath = QStringLiteral("keyboard");
}

// The lookup, a child, goes after the rest of the screen: its worker answers
// only to it, and it waits for the worker's end.
KeyboardViewController::~KeyboardViewController() {
    // The call bar may sit in another screen's view rather than this one, so it is deleted here;
    // the QPointer reads null if its parent already destroyed it.
    delete tabBarView_.data();
}

KeyboardView* KeyboardViewController::keyboardView() {
    // Calling view() loads the view first, so the returned pointer is set.
    view();
    return keyboardView_;
}

QListView* KeyboardViewController::dataTableView() {
    view();
    return dataTableView_;
}

void KeyboardViewController::viewDidLoad() {
    QWidget* root = view();
    root->setObjectName("dialPadView");
    root->setAttribute(Qt::WA_StyledBackground);
    root->setStyleSheet("#dialPadView { background: white; }");
    // Resizes of the root view are caught in eventFilter to lay the screen out again.
    root->installEventFilter(this);
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(true);

    header_ = new DialPadHeader(context_, root, this);

    results_ = new ContactResultsModel(this);
    lookup_ = new ContactLookup(search_, this);
    connect(lookup_, &ContactLookup::found, this, &KeyboardViewController::showFound);
    dataTableView_ = new QListView(root);
    dataTableView_->setObjectName("resultsTable");
    dataTableView_->setStyleSheet("QListView { background: rgb(230,230,230); border: none; }");
    dataTableView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dataTableView_->setUniformItemSizes(true);
    dataTableView_->setModel(results_);
    dataTableView_->setItemDelegate(new ContactCell(dataTableView_));
    dataTableView_->setVisible(false);
    // A click on a result row goes to the call type sheet through selectRow.
    connect(dataTableView_, &QListView::clicked, this, [this](const QModelIndex& index) { selectRow(index.row()); });

    crvc_ = new CallRecordViewController(calling_, this);
    crvc_->setStyle(1);
    // The history's view is moved into this screen; its geometry is set by layoutViews.
    crvc_->view()->setParent(root);
    crvc_->reloadCallRecords();

    keyboardView_ = new KeyboardView(root);
    keyboardView_->setDelegate(this);
    // Layout needs the header, table, history and pad all made; eventFilter ignores resizes until
    // keyboardView_ exists.
    layoutViews();
    keyboardView_->showPad();
    applyHistoryVisibility();
    header_->requestData();
    initComponent();
}

void KeyboardViewController::initComponent() {
    banner_ = new DialPadBanner(view(), context_.settings(), platform::ui::DelayScheduler::current(), this);
    banner_->setPresenter([this](platform::ui::ViewControllerBase* screen) {
        // Without a navigation controller the banner's screen is deleted, since nothing would take
        // it.
        if (auto* nav = navigationController())
            nav->pushViewController(screen, false);
        else
            delete screen;
    });
    // When the banner appears, the results list and the history are hidden under it.
    banner_->setShownHandler([this] {
        dataTableView_->setVisible(false);
        historyHidden_ = true;
        applyHistoryVisibility();
    });
    banner_->request();
    notice_ = new ScrollingNotice(context_.settings(), platform::ui::DelayScheduler::current(), header_->view(),
                                  header_->leftLabel(), header_->rightLabel(), this);
    // Every change of a header label makes the notice place its window again between the two
    // texts.
    connect(header_, &DialPadHeader::textsChanged, notice_, &ScrollingNotice::placeWindow);
    notice_->requestForScrollText();
}

void KeyboardViewController::layoutViews() {
    // Laid out against the view's current height, so the pad sits on the
    // bottom whatever room the tab container gives.
    const int bottom = view()->height();
    header_->view()->setGeometry(0, 0, 320, kHeaderHeight);
    // With a bottom of 480: the table spans 480 − 264 − 20 = 196 points above the full pad, and
    // the history 480 − 52 − 20 = 408 points down to the pad's top bar.
    dataTableView_->setGeometry(0, kHeaderHeight, 320, bottom - KeyboardView::kHeight - kHeaderHeight);
    crvc_->view()->setGeometry(0, kHeaderHeight, 320, bottom - KeyboardView::kTopBarHeight - kHeaderHeight);
    keyboardView_->setViewheight(bottom);
    // The pad keeps its shown or hidden state across resizes.
    if (keyboardView_->blnShowKeyboard())
        keyboardView_->showPad();
    else
        keyboardView_->hidePad();
    // The pad stays over the table and the history.
    keyboardView_->raise();
    if (tabBarView_) {
        QWidget* host = tabBarView_->parentWidget();
        // The call bar is laid out 49 points high along the host's bottom edge.
        tabBarView_->setGeometry(0, host->height() - 49, host->width(), 49);
    }
}

bool KeyboardViewController::eventFilter(QObject* watched, QEvent* event) {
    // Only resizes of the loaded root view are handled, and only once the pad exists.
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize && keyboardView_) layoutViews();
    return ViewControllerBase::eventFilter(watched, event);
}

void KeyboardViewController::createCallTab() {
    if (tabBarView_) return;
    // The bar covers the main tab screen's tab bar.
    QWidget* host = nullptr;
    // Host choice: the tab bar controller's view, else the main tab screen's view when it is
    // another screen, else this view.
    if (auto* tabs = tabBarController()) host = tabs->view();
    if (!host)
        if (auto* main = MainTabScreen::current(); main && main != this) host = main->view();
    if (!host) host = view();
    auto* bar = new QWidget(host);
    bar->setObjectName("callBar");
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(
        "#callBar { background: white; border-top: 1px solid #d0d0d0; }"
        " QPushButton { background: #2fa84f; color: white; font-weight: bold; font-size: 22px;"
        " border-radius: 6px; } QPushButton:pressed { background: #23833c; }");
    bar->setGeometry(0, host->height() - 49, host->width(), 49);
    callButton_ = new QPushButton(QStringLiteral("呼叫"), bar);
    callButton_->setGeometry(47, 4, 226, 41);
    connect(callButton_, &QPushButton::clicked, this, [this] { calling(); });
    // The bar starts hidden; hideTabbarAndAddCallButton shows it.
    bar->hide();
    tabBarView_ = bar;
}

void KeyboardViewController::viewWillAppear(bool) {
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(true);
    // Each appearance asks the balance again, shows the full pad, restores the state for the kept
    // digits and reloads the history.
    header_->viewWillAppear();
    keyboardView_->showPad();
    showStateOfText();
    crvc_->reloadCallRecords();
}

void KeyboardViewController::showStateOfText() {
    // The pad keeps its digits while a form is over it or another tab is
    // shown: back in sight, the area and the bar belong to those digits.
    const QString text = keyboardView_->text();
    if (text.isEmpty()) {
        showImage();
        showTabbarAndhideCallButton();
        return;
    }
    keyboardValueChanged(text);  // the contacts may have changed meanwhile
    hideImage();
    hideTabbarAndAddCallButton();
}

void KeyboardViewController::viewWillDisappear(bool) {
    // Leaving the tab hides the call bar, which sits over a view shared with the other tabs.
    showTabbarAndhideCallButton();
}

void KeyboardViewController::keyboardValueChanged(const QString& text) {
    // Recorded before the lookup, so showFound can tell whether a result is still wanted.
    typed_ = text;
    if (text.isEmpty()) {
        // An empty text cancels any lookup, clears the rows and puts the history back.
        lookup_->cancel();
        showRows({}, text);
        if (!historyInHierarchy_) setHistoryInHierarchy(true);
    } else {
        lookup_->lookUp(text);
        if (historyInHierarchy_) setHistoryInHierarchy(false);
    }
}

void KeyboardViewController::showFound(const QString& text, const QList<Contact>& rows) {
    // Rows of a text typed on or deleted meanwhile are not shown.
    if (text != typed_) return;
    showRows(rows, text);
}

void KeyboardViewController::showRows(const QList<Contact>& rows, const QString& text) {
    // The model shares the rows; once it lets go, the old list's last
    // reference is here and goes to the worker (tens of thousands of rows
    // after a first digit).
    QList<Contact> shown = std::exchange(rows_, rows);
    results_->setResults(rows_, text);
    lookup_->discard(std::move(shown));
}

QString KeyboardViewController::rowsText() const {
    // Empty before the view is loaded, when there is no model yet.
    return results_ ? results_->typed() : QString();
}

void KeyboardViewController::setHistoryInHierarchy(bool in) {
    historyInHierarchy_ = in;
    // The history goes back under the pad, so the pad stays on top.
    if (in) crvc_->view()->stackUnder(keyboardView_);
    applyHistoryVisibility();
}

void KeyboardViewController::applyHistoryVisibility() {
    crvc_->view()->setVisible(isHistoryShown());
}

bool KeyboardViewController::isHistoryShown() const {
    return historyInHierarchy_ && !historyHidden_;
}

void KeyboardViewController::selectRow(int row) {
    // A row index outside the current rows is ignored.
    if (row < 0 || row >= rows_.size()) return;
    dataTableView_->clearSelection();
    personPhone_ = rows_[row].phone;
    userName_ = rows_[row].name;
    showCallTypeView();
}

void KeyboardViewController::calling() {
    // Nothing happens when the balance gate fails; otherwise the cleaned number is called, and an
    // empty one is ignored by callWithNumber.
    if (!calling_.balanceGatePasses()) return;
    callWithNumber(services::NumberText::cleaned(keyboardView_->text()));
}

void KeyboardViewController::callWithNumber(const QString& number) {
    if (number.isEmpty()) return;
    personPhone_ = number;
    const auto exact = BrevinDAO::sharedInstance().loadContactByCode(number, true);
    // The name of the first exactly matching contact, else the number itself.
    userName_ = exact && !exact->isEmpty() ? exact->first().name : number;
    showCallTypeView();
}

void KeyboardViewController::showCallTypeView() {
    // After the sheet, a contact without a name is called and recorded under
    // its number, as every other calling screen does.
    calling_.showCallTypeView(personPhone_, userName_, Common::nameOrNumber(userName_, personPhone_));
}

void KeyboardViewController::addNewPerson(const QString& number) {
    // The holder is made before the screen, so the completion can reach the navigation controller
    // made after it; the QPointer reads null if that controller is gone.
    auto nav = std::make_shared<QPointer<platform::ui::NavigationController>>();
    auto* screen = new NewPersonViewController(number, [nav](bool) {
        // Saved or cancelled, the contact index is brought up to date, before
        // the pad shows again and looks its digits up.
        MainTabScreen::initBrevinData();
        if (auto* shown = nav->data()) shown->dismissViewController(true);
    });
    *nav = new platform::ui::NavigationController(screen);
    presentViewController(nav->data(), true);
}

void KeyboardViewController::hideImage() {
    hideBanner(true);
}

void KeyboardViewController::showImage() {
    hideBanner(false);
}

void KeyboardViewController::hideBanner(bool hide) {
    if (banner_) banner_->hideBanner(hide);
    // Changes visibility only when it differs: hiding the banner shows the matches, showing it
    // hides them.
    if (dataTableView_->isHidden() != !hide) dataTableView_->setVisible(hide);
    // Showing the banner sets historyHidden_ and hides the history; hiding the banner clears it,
    // though the history still needs historyInHierarchy_ to show.
    if (historyHidden_ != !hide) {
        historyHidden_ = !hide;
        applyHistoryVisibility();
    }
}

void KeyboardViewController::hideTabbarAndAddCallButton() {
    createCallTab();
    // Raised so the bar covers the host's own tab bar.
    tabBarView_->show();
    tabBarView_->raise();
}

void KeyboardViewController::showTabbarAndhideCallButton() {
    if (tabBarView_) tabBarView_->hide();
}

void KeyboardViewController::showKeyboard() {
    // Toggles: a shown pad slides down and the banner hides; a hidden pad slides up and the banner
    // shows.
    if (keyboardView_->blnShowKeyboard()) {
        keyboardView_->hidePad();
        hideImage();
    } else {
        keyboardView_->showPad();
        showImage();
    }
}

void KeyboardViewController::reloadCallRecords() {
    if (crvc_) crvc_->reloadCallRecords();
}
