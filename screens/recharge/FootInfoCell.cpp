/*
 * A word-wrapped grey notes label kept inset inside the cell, 12 on each side and 4 above and
 * below.
 */
#include "screens/recharge/FootInfoCell.h"

#include "platform/ui/Label.h"

#include <QLabel>

FootInfoCell::FootInfoCell(QWidget* parent)
    : RechargeTableCell(QStringLiteral("FootInfoCell"), parent), lab_(new platform::ui::Label(this)) {
    lab_->setWordWrap(true);
    lab_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lab_->setStyleSheet("font-size: 11px; color: #555555;");
}

void FootInfoCell::resizeEvent(QResizeEvent* event) {
    RechargeTableCell::resizeEvent(event);
    // A 320 by 60 cell gives the label 296 by 52 at (12, 4).
    lab_->setGeometry(12, 4, width() - 24, height() - 8);
}
