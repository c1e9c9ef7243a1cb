#pragma once
#include "platform/core/HttpClient.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/ViewControllerBase.h"
#include "screens/recharge/CellDelegate.h"
#include "screens/recharge/PayRequests.h"
#include "screens/recharge/RechargeLayout.h"
#include "screens/recharge/RechargeTableView.h"

#include <QPointer>

// The recharge tab "账户充值": one section per recharge kind of the layout
// template, opened one at a time by its head row, and the data packages of
// the user's carrier once the pay interface has listed them. While a cell's
// request runs the tab lies a grey mask and a busy overlay over itself.
// Its cells and requests are given the tab's context.
class DisPayViewController : public platform::ui::ViewControllerBase,
                             public RechargeTableView::DataSource,
                             public CellDelegate {
    Q_OBJECT
public:
    explicit DisPayViewController(const services::ServiceContext& context, QObject* parent = nullptr);
    ~DisPayViewController() override;

    const RechargeLayout& layout() const { return layout_; }
    RechargeTableView* tableView();
    platform::ui::ProgressOverlay* HUD() const { return HUD_; }
    QWidget* maskView() const { return maskView_; }
    bool isListingPackages() const { return http_->pendingCount() > 0; }

    // The package list of a carrier (0 mobile, 1 telecom, 2 unicom, -1 other).
    void getLiuliangList(int carrier);
    void getLiuliangListSuccess(const platform::HttpResponse& response);
    void getLiuliangListFail(const platform::HttpResponse& response);

    // CellDelegate
    void childInputCellQequest(const QString& text) override;
    void childInputCellQequestSuccess() override;
    void childInputCellQequestFail() override;

    // RechargeTableView::DataSource
    int numberOfSections() const override { return layout_.numberOfSections(); }
    int numberOfRows(int section) const override { return layout_.numberOfRows(section); }
    int heightForRow(int section, int row) const override { return layout_.heightForRow(section, row); }
    QString titleForHeader(int section) const override { return layout_.titleForHeader(section); }
    RechargeTableCell* cellForRow(RechargeTableView* table, int section, int row) override;
    bool shouldHighlightRow(int section, int row) const override { return layout_.shouldHighlight(section, row); }
    void didSelectRow(int section, int row) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RechargeTableCell* makeCell(const QString& kind) const;

    const services::ServiceContext& context_;
    const PayRequests requests_;
    RechargeLayout layout_;
    RechargeTableView* table_ = nullptr;
    QPointer<QWidget> maskView_;
    QPointer<platform::ui::ProgressOverlay> HUD_;
    platform::HttpClient* http_;
};
