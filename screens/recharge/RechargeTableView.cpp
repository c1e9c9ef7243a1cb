#include "screens/recharge/RechargeTableView.h"

#include "platform/ui/Label.h"
#include "screens/recharge/RechargeTableCell.h"

#include <QLabel>

namespace {
constexpr int kHeaderHeight = 22;
}

// Lays out a data source's sections and rows as stacked widgets inside a scroll area, reusing
// cells across reloads. reloadData moves every shown cell into kept_, recreates the headers, and
// asks the source for each row's cell. The source gets cells from dequeueReusableCell, which
// during a build first offers the cell that same row had before. Cell taps map back to rows
// through indexOf. tapRow then asks the source whether the row highlights and tells it of the
// selection.
RechargeTableView::RechargeTableView(QWidget* parent) : QScrollArea(parent), content_(new QWidget) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    content_->setObjectName("tableContent");
    content_->setAutoFillBackground(true);
    QPalette colours = content_->palette();
    colours.setColor(QPalette::Window, Qt::white);
    content_->setPalette(colours);
    setWidget(content_);
    viewport()->setAutoFillBackground(true);
    viewport()->setPalette(colours);
}

void RechargeTableView::reloadData() {
    // The old layout is copied before shown_ is cleared, so dequeueReusableCell can find each
    // row's former cell.
    previous_ = shown_;
    for (const Shown& s : shown_) {
        if (!s.cell) continue;
        s.cell->hide();
        s.cell->setHighlighted(false);
        kept_.append(s.cell);
    }
    shown_.clear();
    // Headers are not reused; they are rebuilt on every reload.
    qDeleteAll(headers_);
    headers_.clear();
    int y = 0;
    // Before the viewport has a width, a width of 320 is used.
    const int width = viewport()->width() > 0 ? viewport()->width() : 320;
    const int sections = source_ ? source_->numberOfSections() : 0;
    for (int section = 0; section < sections; ++section) {
        const QString title = source_->titleForHeader(section);
        if (!title.isEmpty()) {
            auto* header = new platform::ui::Label(QStringLiteral("  ") + title, content_);
            header->setObjectName("sectionHeader");
            header->setStyleSheet("background: #f0f0f2; color: #6d6d72; font-size: 13px;");
            header->setGeometry(0, y, width, kHeaderHeight);
            header->show();
            headers_.append(header);
            y += kHeaderHeight;
        }
        const int rows = source_->numberOfRows(section);
        for (int row = 0; row < rows; ++row) {
            // building_ tells dequeueReusableCell which row is currently asking for a cell.
            building_ = std::pair<int, int>(section, row);
            RechargeTableCell* cell = source_->cellForRow(this, section, row);
            // A row without a cell takes no space.
            if (!cell) continue;
            // A cell handed out leaves kept_, so no later row in this reload can take it.
            kept_.removeAll(cell);
            adopt(cell);
            const int height = source_->heightForRow(section, row);
            cell->setGeometry(0, y, width, height);
            cell->show();
            shown_.append({section, row, cell});
            y += height;
        }
    }
    building_.reset();
    previous_.clear();
    // The content height is the sum of headers and rows: a 22 header plus rows of 40 and 120 gives
    // 182.
    content_->resize(width, y);
}

RechargeTableCell* RechargeTableView::dequeueReusableCell(const QString& reuseIdentifier) {
    // kept_ holds guarded pointers, so cells destroyed elsewhere appear as null and are dropped
    // here.
    kept_.removeAll(nullptr);
    // The cell this row had before the reload, when it is of the kind asked for.
    if (building_) {
        for (const Shown& s : previous_) {
            if (s.cell && s.section == building_->first && s.row == building_->second &&
                s.cell->reuseIdentifier() == reuseIdentifier && kept_.contains(s.cell))
                return s.cell;
        }
    }
    for (const auto& cell : kept_) {
        if (cell->reuseIdentifier() != reuseIdentifier) continue;
        // A cell another row of this reload still had is left to that row.
        bool claimed = false;
        for (const Shown& s : previous_) {
            // A cell is reserved when a different row held it before and that row still exists
            // under the source's new counts. A cell once at (2,3) stays reserved while section 2
            // still has at least 4 rows.
            if (s.cell == cell && !(building_ && s.section == building_->first && s.row == building_->second)) {
                const bool stillShown =
                    source_ && s.section < source_->numberOfSections() && s.row < source_->numberOfRows(s.section);
                claimed = claimed || stillShown;
            }
        }
        if (!claimed) return cell;
    }
    return nullptr;
}

void RechargeTableView::adopt(RechargeTableCell* cell) {
    // Cells already under content_ return early, so their signals are connected only once.
    if (cell->parentWidget() == content_) return;
    cell->setParent(content_);
    connect(cell, &RechargeTableCell::tapped, this, &RechargeTableView::tapped);
    connect(cell, &RechargeTableCell::pressed, this, [this](RechargeTableCell* pressed) {
        const auto index = indexOf(pressed);
        // The row highlights only when the source agrees.
        if (index && source_ && source_->shouldHighlightRow(index->first, index->second)) pressed->setHighlighted(true);
    });
}

RechargeTableCell* RechargeTableView::cellForRow(int section, int row) const {
    for (const Shown& s : shown_) {
        if (s.section == section && s.row == row) return s.cell;
    }
    return nullptr;
}

std::optional<std::pair<int, int>> RechargeTableView::indexOf(const RechargeTableCell* cell) const {
    for (const Shown& s : shown_) {
        if (s.cell == cell) return std::pair<int, int>(s.section, s.row);
    }
    return std::nullopt;
}

void RechargeTableView::tapped(RechargeTableCell* cell) {
    if (const auto index = indexOf(cell)) tapRow(index->first, index->second);
}

void RechargeTableView::tapRow(int section, int row) {
    if (!source_) return;
    // A guarded pointer, so the selection is not cleared on a cell destroyed during didSelectRow.
    QPointer<RechargeTableCell> cell = cellForRow(section, row);
    if (!cell || !source_->shouldHighlightRow(section, row)) return;
    cell->setSelected(true);
    // One query per tap: a package row raises its confirmation here.
    cell->isSelected();
    source_->didSelectRow(section, row);
    // selected_ is true only while the source handles the selection.
    if (cell) cell->setSelected(false);
}
