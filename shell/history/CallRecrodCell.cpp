#include "shell/history/CallRecrodCell.h"

#include "services/state/Clock.h"
#include "shell/history/CallRecordModel.h"

#include <QFontMetrics>
#include <QPainter>

QFont CallRecrodCell::nameFont() {
    QFont font;
    font.setPixelSize(18);
    font.setBold(true);
    return font;
}

CallRecrodCell::Layout CallRecrodCell::layoutFor(const CallRecord& record, const QString& today) {
    Layout layout;
    // A call recorded under its number shows the number once, full height.
    const bool underNumber = record.phoneNum == record.phoneName;
    layout.name = record.phoneName;
    layout.nameRect = QRect(10, 0, 180, underNumber ? 45 : 25);
    layout.phoneShown = !underNumber;
    layout.phoneRect = QRect(10, 25, 180, 20);
    layout.phone = record.phoneNum;
    if (record.count >= 2) {
        layout.countShown = true;
        const int x = QFontMetrics(nameFont()).horizontalAdvance(record.phoneName) + 15;
        layout.countRect = QRect(x, 0, 40, layout.nameRect.height());
        layout.count = QStringLiteral("(%1)").arg(record.count);
    }
    layout.timeRect = QRect(180, 0, 80, 45);
    layout.time = record.callDate == today ? record.callTime : record.callDate;
    return layout;
}

CallRecrodCell::CallRecrodCell(int style, QObject* parent) : QStyledItemDelegate(parent), style_(style) {}

QSize CallRecrodCell::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {320, kHeight};
}

void CallRecrodCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QRect r = option.rect;
    const Layout layout =
        layoutFor(CallRecordModel::recordOf(index), services::Clock::now().toString(QStringLiteral("yyyy-MM-dd")));
    painter->save();
    painter->fillRect(r, (option.state & QStyle::State_Selected) ? QColor(217, 217, 217) : QColor(Qt::white));
    painter->setPen(QColor(228, 228, 228));
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->translate(r.topLeft());

    painter->setFont(nameFont());
    painter->setPen(Qt::black);
    painter->drawText(layout.nameRect, Qt::AlignLeft | Qt::AlignVCenter, layout.name);
    QFont small;
    small.setPixelSize(14);
    if (layout.countShown) {
        QFont count;
        count.setPixelSize(18);
        painter->setFont(count);
        painter->setPen(Qt::gray);
        painter->drawText(layout.countRect, Qt::AlignLeft | Qt::AlignVCenter, layout.count);
    }
    painter->setFont(small);
    if (layout.phoneShown) {
        painter->setPen(Qt::gray);
        painter->drawText(layout.phoneRect, Qt::AlignLeft | Qt::AlignVCenter, layout.phone);
    }
    painter->setPen(QColor(0x14, 0x68, 0xc8));
    painter->drawText(layout.timeRect, Qt::AlignRight | Qt::AlignVCenter, layout.time);

    QFont accessory;
    accessory.setPixelSize(hasDetailButton() ? 18 : 22);
    painter->setFont(accessory);
    painter->setPen(hasDetailButton() ? QColor(0x14, 0x68, 0xc8) : QColor(0xaa, 0xaa, 0xaa));
    painter->drawText(QRect(272, 0, 36, kHeight), Qt::AlignCenter,
                      hasDetailButton() ? QStringLiteral("ⓘ") : QStringLiteral("›"));
    painter->restore();
}
