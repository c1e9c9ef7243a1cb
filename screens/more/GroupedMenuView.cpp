#include "screens/more/GroupedMenuView.h"

#include "platform/ui/Label.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

GroupedMenuView::GroupedMenuView(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scrolled by wheel or drag, without a bar across the rows, as on the phone.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setStyleSheet(QStringLiteral("QScrollArea { background: #efeff4; }"));
}

void GroupedMenuView::setSections(const QList<QStringList>& sections, const QString& lastFooter, TapHandler onTap) {
    sections_ = sections;
    cells_.clear();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("groupedContent"));
    content->setStyleSheet(QStringLiteral("#groupedContent { background: #efeff4; }"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 10, 0, 10);
    layout->setSpacing(0);
    for (int s = 0; s < sections.size(); ++s) {
        layout->addSpacing(s == 0 ? 10 : 20);
        QList<QPushButton*> cells;
        for (int r = 0; r < sections[s].size(); ++r) {
            auto* cell = new QPushButton(sections[s][r], content);
            cell->setObjectName(QStringLiteral("menuCell"));
            cell->setFixedHeight(kRowHeight);
            cell->setCursor(Qt::PointingHandCursor);
            const bool last = r == sections[s].size() - 1;
            cell->setStyleSheet(
                QStringLiteral("QPushButton { background: white; border: none; text-align: left;"
                               " padding-left: 15px; font-size: 16px; color: black;"
                               " border-top: %1; border-bottom: %2; }"
                               " QPushButton:pressed { background: #d9d9d9; }")
                    .arg(r == 0 ? QStringLiteral("1px solid #c8c7cc") : QStringLiteral("none"),
                         last ? QStringLiteral("1px solid #c8c7cc") : QStringLiteral("1px solid #e5e5ea")));
            auto* mark = new platform::ui::Label(QStringLiteral("›"), cell);
            mark->setStyleSheet(
                QStringLiteral("color: #c7c7cc; font-size: 22px; background: transparent; border: none;"));
            mark->setGeometry(320 - 25, 0, 15, kRowHeight - 2);
            connect(cell, &QPushButton::clicked, this, [onTap, s, r] {
                if (onTap) onTap(s, r);
            });
            layout->addWidget(cell);
            cells.append(cell);
        }
        cells_.append(cells);
    }
    if (!lastFooter.isEmpty()) {
        auto* footer = new platform::ui::Label(lastFooter, content);
        footer->setObjectName(QStringLiteral("menuFooter"));
        footer->setAlignment(Qt::AlignCenter);
        footer->setStyleSheet(QStringLiteral("color: #6d6d72; font-size: 13px; padding: 8px;"));
        layout->addWidget(footer);
    }
    layout->addStretch();
    setWidget(content);
}

QPushButton* GroupedMenuView::cell(int section, int row) const {
    if (section < 0 || section >= cells_.size() || row < 0 || row >= cells_[section].size()) return nullptr;
    return cells_[section][row];
}
