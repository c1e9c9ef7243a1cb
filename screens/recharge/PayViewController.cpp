/*
 * Shows the card-kind list screen. viewDidLoad fills a fixed five-row list of picture names and
 * titles, draws the rows as one white rounded group on a grey page, and connects each row's tap to
 * selectRow. selectRow asks the static formForRow for a new form with its mode already set. It
 * then pushes that form on the navigation controller, or deletes it when there is none. Every form
 * it opens receives the context given at construction.
 */
#include "screens/recharge/PayViewController.h"

#include "platform/core/Paths.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "screens/recharge/DisPayContentViewController.h"
#include "screens/recharge/PayContentViewController.h"
#include "screens/recharge/RechargeTableCell.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/ServiceContext.h"

#include <QLabel>
#include <QPixmap>

namespace {
// The "tag" property values set on a cell's picture and title labels, so the two can be told
// apart.
constexpr int kImageTag = 8000;
constexpr int kTitleTag = 9000;
}  // namespace

PayViewController::PayViewController(const services::ServiceContext& context, QObject* parent)
    : platform::ui::ViewControllerBase(parent), context_(context) {
    setTitle(QStringLiteral("账户充值"));
}

void PayViewController::viewDidLoad() {
    using platform::ui::Screen;
    setTitle(QStringLiteral("账户充值"));
    // A missing soft name reads as empty, so the third row's title is then just "充值卡".
    const QString name = context_.soft(QString::fromLatin1(keys::soft::SoftName)).value_or(QString());
    // The list is rebuilt on every load, replacing anything set through setList_Array beforehand.
    // Its order matters, because formForRow chooses the form by row index.
    List_Array_ = {{QStringLiteral("ka_icon_14"), QStringLiteral("移动充值卡")},
                   {QStringLiteral("ka_icon_15"), QStringLiteral("联通充值卡")},
                   {QStringLiteral("quindor"), QStringLiteral("%1充值卡").arg(name)},
                   {QStringLiteral("ka_icon_3"), QStringLiteral("电信充值卡")},
                   {QStringLiteral("kashuoming"), QStringLiteral("充值卡说明")}};
    QWidget* page = view();
    page->setObjectName("payList");
    page->setStyleSheet("#payList { background: #efeff4; }");
    // A grouped table: one white group of rows on the grey page.
    dataTableView_ = new QWidget(page);
    dataTableView_->setObjectName("dataTableView");
    // The table fills the screen height minus the tab bar.
    dataTableView_->setGeometry(0, 0, Screen::width, Screen::height - Screen::tabBarHeight);
    auto* group = new QWidget(dataTableView_);
    group->setObjectName("group");
    group->setAttribute(Qt::WA_StyledBackground);
    group->setStyleSheet("#group { background: white; border: 1px solid #c8c7cc; border-radius: 8px; }");
    // The group's height is one row height per entry: 5 rows × 40 = 200. The group is inset 10
    // from each side.
    group->setGeometry(10, 20, Screen::width - 20, kRowHeight * static_cast<int>(List_Array_.size()));
    for (int row = 0; row < List_Array_.size(); ++row) {
        auto* cell = new RechargeTableCell(QStringLiteral("Kcell"), group);
        cell->setAutoFillBackground(false);
        cell->setStyleSheet("background: transparent;");
        // Cells are inset 1 pixel on each side so the group's border stays visible.
        cell->setGeometry(1, row * kRowHeight, group->width() - 2, kRowHeight);
        auto* image = new platform::ui::Label(cell);
        image->setProperty("tag", kImageTag);
        image->setGeometry(10, 10, 24, 24);
        image->setScaledContents(true);
        image->setPixmap(QPixmap(platform::Paths::pathForResource(List_Array_[row].first, QStringLiteral("png"))));
        auto* title = new platform::ui::Label(List_Array_[row].second, cell);
        title->setProperty("tag", kTitleTag);
        title->setGeometry(50, 10, 200, 20);
        title->setStyleSheet("font-size: 16px; background: transparent;");
        // Separators go only above rows after the first and start at x 50, in line with the
        // titles.
        if (row > 0) {
            auto* line = new QWidget(cell);
            line->setStyleSheet("background: #c8c7cc;");
            line->setGeometry(50, 0, cell->width() - 50, 1);
        }
        // The row index is captured by value, so each cell's tap reports its own row.
        connect(cell, &RechargeTableCell::tapped, this, [this, row] { selectRow(row); });
    }
}

platform::ui::ViewControllerBase* PayViewController::formForRow(const services::ServiceContext& context, int row) {
    // Row 2, the soft's own card, opens DisPayContentViewController in mode 0 instead of the plain
    // card form.
    if (row == 2) {
        auto* form = new DisPayContentViewController(context);
        form->setChongZhi_Type(0);
        return form;
    }
    static const int kModes[] = {0, 1, -1, 3, PayContentViewController::kExplanationMode};
    // Rows outside 0–4 give nullptr, which selectRow ignores.
    if (row < 0 || row >= 5) return nullptr;
    auto* form = new PayContentViewController(context);
    // Rows 0, 1, 3 and 4 take modes 0, 1, 3 and the explanation mode.
    form->setChongZhi_Type(kModes[row]);
    return form;
}

void PayViewController::selectRow(int row) {
    platform::ui::ViewControllerBase* form = formForRow(context_, row);
    if (!form) return;
    // Without a navigation controller nothing else holds the new form, so it is deleted here.
    if (auto* nav = navigationController())
        nav->pushViewController(form, true);
    else
        delete form;
}
