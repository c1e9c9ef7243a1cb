#include "shell/history/CallRecordListViewController.h"

#include "platform/core/Paths.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/FittingLabel.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "services/db/BrevinDAO.h"
#include "shell/call/Common.h"
#include "shell/history/CallRecordListCell.h"
#include "shell/history/CallRecordModel.h"

#include <QLabel>
#include <QListView>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>

CallRecordListViewController::CallRecordListViewController(const CallRecord& callRecord, const Common& calling,
                                                           QObject* parent)
    : ViewControllerBase(parent), calling_(calling), callRecord_(callRecord) {
    setTitle(callRecord.phoneName);
}

QListView* CallRecordListViewController::dataTableView() {
    view();
    return table_;
}

void CallRecordListViewController::viewDidLoad() {
    QWidget* root = view();
    root->setObjectName("callRecordListView");
    root->setAttribute(Qt::WA_StyledBackground);
    root->setStyleSheet("#callRecordListView { background: #eef0f2; }");
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(root);
    header->setFixedSize(320, 60);
    auto* icon = new platform::ui::Label(header);
    icon->setGeometry(10, 0, 60, 60);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(QPixmap(platform::Paths::pathForResource("contacts", "png"))
                        .scaled(44, 44, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // A name or number wider than the header shrinks, and ends in "…" only past the smallest size.
    auto* name = new platform::ui::FittingLabel(callRecord_.phoneName, header);
    name->setObjectName("headerName");
    name->setGeometry(70, 10, 150, 23);
    name->setStyleSheet("color: black; font-weight: bold; font-size: 24px; background: transparent;");
    auto* number = new platform::ui::FittingLabel(callRecord_.phoneNum, header);
    number->setObjectName("headerNumber");
    number->setGeometry(70, 33, 150, 20);
    number->setStyleSheet("color: gray; font-weight: bold; font-size: 16px; background: transparent;");
    layout->addWidget(header);

    model_ = new CallRecordModel(this);
    table_ = new QListView(root);
    table_->setObjectName("callRecordListTable");
    table_->setStyleSheet("QListView { background: white; border: none; margin: 0 8px; border-radius: 6px; }");
    table_->setUniformItemSizes(true);
    table_->setModel(model_);
    table_->setItemDelegate(new CallRecordListCell(table_));
    layout->addWidget(table_, 1);
    connect(table_, &QListView::clicked, this, [this](const QModelIndex& index) { selectRow(index.row()); });
    setRightBarButton({QStringLiteral("清除"), {}, [this] { clearRecord(); }});
    reloadCallRecords();
}

void CallRecordListViewController::reloadCallRecords() {
    view();
    rows_ = BrevinDAO::sharedInstance().loadCallRecordWidthNumber(callRecord_.phoneNum, callRecord_.phoneName);
    model_->setRecords(rows_);
}

void CallRecordListViewController::selectRow(int row) {
    if (row < 0 || row >= rows_.size()) return;
    table_->clearSelection();
    personPhone_ = rows_[row].phoneNum;
    userName_ = rows_[row].phoneName;
    showCallTypeView();
}

void CallRecordListViewController::showCallTypeView() {
    calling_.showCallTypeView(personPhone_, userName_, Common::nameOrNumber(userName_, personPhone_));
}

void CallRecordListViewController::clearRecord() {
    QPointer<CallRecordListViewController> self(this);
    auto* sheet = new platform::ui::ActionSheet(
        QString(), QStringLiteral("取消"), QStringLiteral("清除此人所有通话记录"), {}, [self](int index) {
            if (index != 0 || !self) return;
            BrevinDAO::sharedInstance().deleteCallRecrod(self->callRecord_.phoneNum, self->callRecord_.phoneName);
            if (auto* nav = self->navigationController()) nav->popViewController(true);
        });
    sheet->setTag(1000);
    sheet->show();
}
