#pragma once
#include "platform/ui/ViewControllerBase.h"

#include <QList>
#include <QPair>
#include <QString>

class QWidget;

namespace services {
class ServiceContext;
}

// The list of card kinds "账户充值", each row opening its recharge form.
// Nothing in the application opens it; the recharge tab is where users
// recharge. It is a complete screen for a navigation controller; the forms
// it opens are given its context.
class PayViewController : public platform::ui::ViewControllerBase {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 40;

    explicit PayViewController(const services::ServiceContext& context, QObject* parent = nullptr);

    // Rows: picture name and title.
    const QList<QPair<QString, QString>>& List_Array() const { return List_Array_; }
    void setList_Array(const QList<QPair<QString, QString>>& rows) { List_Array_ = rows; }
    QWidget* dataTableView() const { return dataTableView_; }

    // Opens the form of the row on the navigation controller.
    void selectRow(int row);
    // The form a row opens, with its mode set (not yet shown).
    static platform::ui::ViewControllerBase* formForRow(const services::ServiceContext& context, int row);

protected:
    void viewDidLoad() override;

private:
    const services::ServiceContext& context_;
    QList<QPair<QString, QString>> List_Array_;
    QWidget* dataTableView_ = nullptr;
};
