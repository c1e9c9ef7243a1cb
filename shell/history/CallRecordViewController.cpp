#include "shell/history/CallRecordViewController.h"

#include "platform/ui/ActionSheet.h"
#include "platform/ui/NavigationController.h"
#include "services/db/BrevinDAO.h"
#include "shell/call/Common.h"
#include "shell/history/CallRecordListViewController.h"
#include "shell/history/CallRecrodCell.h"

#include <QListWidget>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

CallRecordViewController::CallRecordViewController(QObject* parent) : ViewControllerBase(parent) {
    setTitle(QStringLiteral("通话记录"));
}

QListWidget* CallRecordViewController::dataTableView() {
    view();
    return table_;
}

void CallRecordViewController::viewDidLoad() {
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    table_ = new QListWidget(view());
    table_->setObjectName("callRecordTable");
    table_->setStyleSheet("QListWidget { background: white; border: none; }"
                          " QListWidget::item { border-bottom: 1px solid #e4e4e4; }"
                          " QListWidget::item:selected { background: #d9d9d9; }");
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(table_);
    connect(table_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { selectRow(table_->row(item)); });
    setRightBarButton({QStringLiteral("清除"), {}, [this] { clearRecord(); }});
}

void CallRecordViewController::viewWillAppear(bool) { reloadCallRecords(); }

void CallRecordViewController::reloadCallRecords() {
    view();
    rows_ = BrevinDAO::sharedInstance().loadAllCallRecrod();
    table_->clear();
    for (int i = 0; i < rows_.size(); ++i) {
        auto* item = new QListWidgetItem(table_);
        item->setSizeHint(QSize(320, 45));
        auto* cell = new CallRecrodCell;
        cell->setCallRecord(rows_[i]);
        if (style_ != 1) {
            // The detail button opens this number's calls.
            auto* detail = new QToolButton(cell);
            detail->setObjectName("detailButton");
            detail->setText(QStringLiteral("ⓘ"));
            detail->setGeometry(272, 8, 30, 30);
            detail->setStyleSheet("QToolButton { color: #1468c8; font-size: 18px; border: none; }");
            connect(detail, &QToolButton::clicked, this, [this, i] { openDetail(i); });
        } else {
            auto* arrow = new QToolButton(cell);
            arrow->setText(QStringLiteral("›"));
            arrow->setGeometry(280, 8, 30, 30);
            arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
            arrow->setStyleSheet("QToolButton { color: #aaa; font-size: 22px; border: none; }");
        }
        table_->setItemWidget(item, cell);
    }
}

void CallRecordViewController::selectRow(int row) {
    if (row < 0 || row >= rows_.size()) return;
    table_->clearSelection();
    personPhone_ = rows_[row].phoneNum;
    userName_ = rows_[row].phoneName;
    if (Common::balanceGatePasses()) showCallTypeView();
}

void CallRecordViewController::showCallTypeView() {
    Common::showCallTypeView(personPhone_, userName_, Common::nameOrNumber(userName_, personPhone_));
}

void CallRecordViewController::openDetail(int row) {
    if (style_ == 1 || row < 0 || row >= rows_.size()) return;
    if (auto* nav = navigationController())
        nav->pushViewController(new CallRecordListViewController(rows_[row]), true);
}

void CallRecordViewController::clearRecord() {
    auto* sheet = new platform::ui::ActionSheet(QString(), QStringLiteral("取消"), QStringLiteral("清除所有通话记录"), {},
                                                [self = QPointer<CallRecordViewController>(this)](int index) {
                                                    if (index != 0) return;
                                                    BrevinDAO::sharedInstance().deleteAllCallRecord();
                                                    if (self) self->reloadCallRecords();
                                                });
    sheet->setTag(kClearSheetTag);
    sheet->show();
}
