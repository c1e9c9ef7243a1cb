/*
 * Drives the recharge tab's table: RechargeLayout, loaded from settings, answers counts, heights
 * and row contents, and this controller turns each row into a reused or new cell of the kind the
 * layout names. Choosing a head row lets the layout open or close its section before the table is
 * rebuilt. Input cells report their requests through the CellDelegate methods, which lay a grey
 * mask and a progress overlay over the page and take them off again. The carrier's package list is
 * fetched after load and merged into the layout when it arrives.
 */
#include "screens/recharge/DisPayViewController.h"

#include "screens/recharge/ChildCell.h"
#include "screens/recharge/ChildInputCell.h"
#include "screens/recharge/FootInfoCell.h"
#include "screens/recharge/ItemCell.h"
#include "screens/recharge/KeywordColour.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/ServiceContext.h"

#include <QDebug>
#include <QEvent>
#include <QLabel>

DisPayViewController::DisPayViewController(const services::ServiceContext& context, QObject* parent)
    : platform::ui::ViewControllerBase(parent),
      context_(context),
      requests_(context),
      http_(new platform::HttpClient(this)) {
    setTitle(QStringLiteral("账户充值"));
}

DisPayViewController::~DisPayViewController() {
    // The cells go before the tab they report to.
    if (isViewLoaded()) delete view();
}

void DisPayViewController::loadView() {
    // The table starts at 320 by 480; the resize filter reloads it for whatever size it gets
    // later.
    table_ = new RechargeTableView;
    table_->resize(320, 480);
    table_->setDataSource(this);
    table_->installEventFilter(this);
    setView(table_);
}

// table_ is assigned only in loadView, so the view is asked for before the pointer is handed out.
RechargeTableView* DisPayViewController::tableView() {
    view();
    return table_;
}

void DisPayViewController::viewDidLoad() {
    setTitle(QStringLiteral("账户充值"));
    layout_.loadFromSettings(context_.settings());
    table_->reloadData();
    // The package list is requested only when the stored settings ask for it, for the carrier the
    // requests were built with.
    if (RechargeLayout::wantsPackageList(context_.settings())) getLiuliangList(requests_.carrier());
}

bool DisPayViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_ && event->type() == QEvent::Resize) {
        // The table is laid out for the width it has; the cover keeps its size.
        table_->reloadData();
        if (maskView_) maskView_->setGeometry(table_->rect());
        if (HUD_) HUD_->setGeometry(table_->rect());
    }
    // The event is passed on in every case; the filter never swallows it.
    return platform::ui::ViewControllerBase::eventFilter(watched, event);
}

void DisPayViewController::getLiuliangList(int carrier) {
    http_->send(
        requests_.packageList(carrier), [this](const platform::HttpResponse& r) { getLiuliangListSuccess(r); },
        [this](const platform::HttpResponse& r) { getLiuliangListFail(r); });
}

void DisPayViewController::getLiuliangListSuccess(const platform::HttpResponse& response) {
    // The table is rebuilt only when addPackages reports a change and the table exists; a failed
    // listing is only logged, with no retry.
    if (layout_.addPackages(response.text()) && table_) table_->reloadData();
}

void DisPayViewController::getLiuliangListFail(const platform::HttpResponse& /*response*/) {
    qInfo().noquote() << QStringLiteral("===getLiuliangListFail====");
}

RechargeTableCell* DisPayViewController::makeCell(const QString& kind) const {
    if (kind == QLatin1String("ChildInputCell")) return new ChildInputCell(context_);
    if (kind == QLatin1String("ChildCell")) return new ChildCell(context_);
    if (kind == QLatin1String("FootInfoCell")) return new FootInfoCell;
    // Any unknown kind falls back to a head row.
    return new ItemCell;
}

RechargeTableCell* DisPayViewController::cellForRow(RechargeTableView* table, int section, int row) {
    const QString softName = context_.soft(QString::fromLatin1(keys::soft::SoftName)).value_or(QString());
    const RechargeRow shown = layout_.row(section, row, softName);
    // A reused cell still holds its last row's settings, so each branch below sets all of its
    // kind's fields again.
    RechargeTableCell* cell = table->dequeueReusableCell(shown.kind);
    if (!cell) {
        cell = makeCell(shown.kind);
        qInfo().noquote() << QStringLiteral("=====setRestorationIdentifier=======");
    }
    if (auto* input = qobject_cast<ChildInputCell*>(cell)) {
        // For an input cell taken from another section this lets go of the request it was running,
        // whose answer then reaches nobody.
        input->setDataType(shown.info);
        input->setDelegate(this);
        input->setNotes(shown.label, shown.redRange, shown.notesHeight);
    } else if (auto* package = qobject_cast<ChildCell*>(cell)) {
        package->setItemId(shown.itemId);
        package->setInfo(shown.label);
        package->lab()->setText(shown.label);
        package->setDelegate(this);
    } else if (auto* notes = qobject_cast<FootInfoCell*>(cell)) {
        KeywordColour::show(notes->lab(), shown.label, shown.redRange);
    } else if (auto* head = qobject_cast<ItemCell*>(cell)) {
        if (QLabel* name = head->viewWithTag(ItemCell::kNameTag)) name->setText(shown.label);
        head->setImageNamed(shown.icon);
    }
    return cell;
}

void DisPayViewController::didSelectRow(int section, int row) {
    // Only head rows open or close a section; taps on rows inside it do nothing here.
    if (row != 0) return;
    layout_.selectRow(section, row);
    table_->reloadData();
    // The input row is one cell shared by the card sections: a section opens
    // with empty inputs, so a card typed under one kind never goes out as another.
    if (!layout_.blnOpen()) return;
    for (int r = 1; r < layout_.numberOfRows(section); ++r) {
        if (auto* input = qobject_cast<ChildInputCell*>(table_->cellForRow(section, r))) input->clearInputs();
    }
}

void DisPayViewController::childInputCellQequest(const QString& text) {
    QWidget* page = view();
    // The mask is built on the first request and only hidden afterwards.
    if (!maskView_) {
        maskView_ = new QWidget(page);
        maskView_->setObjectName("maskView");
        maskView_->setAttribute(Qt::WA_StyledBackground);
        // Grey at alpha 0.3; it takes the taps meant for the rows under it.
        maskView_->setStyleSheet("#maskView { background: rgba(128, 128, 128, 77); }");
        maskView_->hide();
    }
    // The mask is fitted to the page each time, since the page may have been resized while it was
    // hidden.
    maskView_->setGeometry(page->rect());
    HUD_ = platform::ui::ProgressOverlay::showOn(page, text);
    maskView_->show();
    maskView_->raise();
}

void DisPayViewController::childInputCellQequestFail() {
    // Both fields are QPointers and turn null once their widget is gone, hence the checks.
    if (HUD_) HUD_->hideOverlay(true);
    if (maskView_) maskView_->hide();
}

void DisPayViewController::childInputCellQequestSuccess() {
    if (HUD_) HUD_->hideOverlay(true);
    // Success ends the same way as failure: the overlay and the mask are taken away.
    childInputCellQequestFail();
}
