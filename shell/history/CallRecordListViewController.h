#pragma once
#include "platform/ui/ViewControllerBase.h"
#include "services/db/CallRecord.h"

#include <QList>

class Common;

class CallRecordModel;
class QListView;

// Every call of one number and name, under a header with the name and the
// number. A tap goes straight to the call-type choice (no balance gate).
class CallRecordListViewController : public platform::ui::ViewControllerBase {
    Q_OBJECT
public:
    CallRecordListViewController(const CallRecord& callRecord, const Common& calling, QObject* parent = nullptr);

    const CallRecord& callRecord() const { return callRecord_; }
    const QList<CallRecord>& rows() const { return rows_; }
    QListView* dataTableView();

    void reloadCallRecords();
    void clearRecord();
    void showCallTypeView();
    void selectRow(int row);

protected:
    void viewDidLoad() override;

private:
    const Common& calling_;
    CallRecord callRecord_;
    QList<CallRecord> rows_;
    QListView* table_ = nullptr;
    CallRecordModel* model_ = nullptr;
    QString userName_;
    QString personPhone_;
};
