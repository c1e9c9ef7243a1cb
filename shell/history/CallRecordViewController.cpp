#include "shell/history/CallRecordViewController.h"

#include "platform/ui/ActionSheet.h"
#include "platform/ui/NavigationController.h"
#include "services/db/BrevinDAO.h"
#include "shell/call/Common.h"
#include "shell/history/CallRecordListViewController.h"
#include "shell/history/CallRecordModel.h"
#include "shell/history/CallRecrodCell.h"

#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

CallRecordViewController::CallRecordViewController(const Common& calling, QObject* parent)
    : ViewControllerBase(parent), calling_(calling) {
    setTitle(QStringLiteral("通话记录"));
}

void CallRecordViewController::setStyle(int style) {
    style_ = style;
    if (table_) {
        delete table_->itemDelegate();
        table_->setItemDelegate(new CallRecrodCell(style_, table_));
    }
}

QListView* CallRecordViewController::dataTableView() {
    view();
    return table_;
}

void CallRecordViewController::viewDidLoad() {
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    model_ = new CallRecordModel(this);
    table_ = new QListView(view());
    table_->setObjectName("callRecordTable");
    table_->setStyleSheet("QListView { background: white; border: none; }");
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setUniformItemSizes(true);
    table_->setModel(model_);
    table_->setItemDelegate(new CallRecrodCell(style_, table_));
    viewport_ = table_->viewport();
    viewport_->installEventFilter(this);
    layout->addWidget(table_);
    // A tap on the detail button opens the number's calls; elsewhere it calls.
    connect(table_, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (style_ != 1 && lastReleaseX_ >= CallRecrodCell::kDetailX)
            openDetail(index.row());
        else
            selectRow(index.row());
    });
    setRightBarButton({QStringLiteral("清除"), {}, [this] { clearRecord(); }});
}

bool CallRecordViewController::eventFilter(QObject* watched, QEvent* event) {
    // Compared by address only: the list may be going away while it sends events.
    if (watched == viewport_ && event->type() == QEvent::MouseButtonRelease)
        lastReleaseX_ = static_cast<QMouseEvent*>(event)->position().toPoint().x();
    return ViewControllerBase::eventFilter(watched, event);
}

void CallRecordViewController::viewWillAppear(bool) {
    reloadCallRecords();
}

void CallRecordViewController::reloadCallRecords() {
    view();
    rows_ = BrevinDAO::sharedInstance().loadAllCallRecrod();
    model_->setRecords(rows_);
}

void CallRecordViewController::selectRow(int row) {
    if (row < 0 || row >= rows_.size()) return;
    table_->clearSelection();
    personPhone_ = rows_[row].phoneNum;
    userName_ = rows_[row].phoneName;
    if (calling_.balanceGatePasses()) showCallTypeView();
}

void CallRecordViewController::showCallTypeView() {
    calling_.showCallTypeView(personPhone_, userName_, Common::nameOrNumber(userName_, personPhone_));
}

void CallRecordViewController::openDetail(int row) {
    if (style_ == 1 || row < 0 || row >= rows_.size()) return;
    if (auto* nav = navigationController())
        nav->pushViewController(new CallRecordListViewController(rows_[row], calling_), true);
}

void CallRecordViewController::clearRecord() {
    auto* sheet = new platform::ui::ActionSheet(QString(), QStringLiteral("取消"), QStringLiteral("清除所有通话记录"),
                                                {}, [self = QPointer<CallRecordViewController>(this)](int index) {
                                                    if (index != 0) return;
                                                    BrevinDAO::sharedInstance().deleteAllCallRecord();
                                                    if (self) self->reloadCallRecords();
                                                });
    sheet->setTag(kClearSheetTag);
    sheet->show();
}
