#pragma once
#include "platform/ui/ViewControllerBase.h"
#include "services/db/CallRecord.h"

#include <QList>

class Common;

class CallRecordModel;
class QListView;

// The call history grouped by number and name, newest first. A tap calls
// the number again (balance gate, then the call-type choice); with a style
// other than 1 each row also opens the list of that number's calls.
class CallRecordViewController : public platform::ui::ViewControllerBase {
    Q_OBJECT
public:
    static constexpr int kClearSheetTag = 1000;

    explicit CallRecordViewController(const Common& calling, QObject* parent = nullptr);

    int style() const { return style_; }
    void setStyle(int style);
    QListView* dataTableView();
    const QList<CallRecord>& rows() const { return rows_; }

    void reloadCallRecords();
    void clearRecord();
    void showCallTypeView();
    // Row actions, as a tap and the detail button do them.
    void selectRow(int row);
    void openDetail(int row);

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void viewWillAppear(bool animated) override;

private:
    const Common& calling_;
    int style_ = 0;
    QList<CallRecord> rows_;
    QListView* table_ = nullptr;
    CallRecordModel* model_ = nullptr;
    QObject* viewport_ = nullptr;
    int lastReleaseX_ = 0;
    QString userName_;
    QString personPhone_;
};
