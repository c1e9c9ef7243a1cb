/*
 * A table row widget that paints its own background from its palette: grey while highlighted,
 * white otherwise. It reports a press so the table can decide whether to highlight. A release
 * always clears the highlight and reports a tap only when it ends inside the cell.
 */
#include "screens/recharge/RechargeTableCell.h"

#include <QMouseEvent>

RechargeTableCell::RechargeTableCell(const QString& reuseIdentifier, QWidget* parent)
    : QWidget(parent), reuseIdentifier_(reuseIdentifier) {
    setAttribute(Qt::WA_StyledBackground);
    setObjectName(reuseIdentifier);
    setAutoFillBackground(true);
    setHighlighted(false);
}

void RechargeTableCell::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    QPalette colours = palette();
    colours.setColor(QPalette::Window, highlighted ? QColor(0xd9, 0xd9, 0xd9) : QColor(Qt::white));
    setPalette(colours);
}

void RechargeTableCell::mousePressEvent(QMouseEvent* event) {
    emit pressed(this);
    event->accept();
}

void RechargeTableCell::mouseReleaseEvent(QMouseEvent* event) {
    setHighlighted(false);
    if (rect().contains(event->position().toPoint())) emit tapped(this);
    event->accept();
}
