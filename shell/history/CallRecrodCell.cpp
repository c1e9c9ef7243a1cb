#include "shell/history/CallRecrodCell.h"

#include "services/state/Clock.h"
#include "shell/history/CallRecordModel.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace {

QString todayText() {
    return services::Clock::now().toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

QFont CallRecrodCell::nameFont() {
    QFont font;
    font.setPixelSize(18);
    font.setBold(true);
    return font;
}

QFont CallRecrodCell::countFont() {
    QFont font;
    font.setPixelSize(18);
    return font;
}

QFont CallRecrodCell::lineFont() {
    QFont font;
    font.setPixelSize(14);
    return font;
}

QFont CallRecrodCell::accessoryFont() const {
    QFont font;
    font.setPixelSize(hasDetailButton() ? 18 : 22);
    return font;
}

QString CallRecrodCell::accessory() const {
    return hasDetailButton() ? QStringLiteral("ⓘ") : QStringLiteral("›");
}

CallRecrodCell::Layout CallRecrodCell::layoutFor(const CallRecord& record, const QString& today) {
    Layout layout;
    // The time keeps its right edge and the room its text needs; the name,
    // its count and the number share what is left of the row before it.
    layout.time = record.callDate == today ? record.callTime : record.callDate;
    const int timeAdvance = QFontMetrics(lineFont()).horizontalAdvance(layout.time);
    const int timeWidth = std::max(kTimeWidth, timeAdvance + 1);
    layout.timeRect = QRect(kTimeRight - timeWidth, 0, timeWidth, kHeight);
    const int textRoom = std::clamp(kTimeRight - timeAdvance - kTimeGap - kTextLeft, 0, kTextWidth);

    // A call recorded under its number shows the number once, full height.
    const bool underNumber = record.phoneNum == record.phoneName;
    int countWidth = 0;
    if (record.count >= 2) {
        layout.countShown = true;
        layout.count = QStringLiteral("(%1)").arg(record.count);
        countWidth = QFontMetrics(countFont()).horizontalAdvance(layout.count) + 1;
    }
    const int nameRoom = std::max(0, textRoom - (layout.countShown ? kCountGap + countWidth : 0));
    const QFontMetrics nameMetrics(nameFont());
    layout.name = nameMetrics.elidedText(record.phoneName, Qt::ElideRight, nameRoom);
    layout.nameRect = QRect(kTextLeft, 0, nameRoom, underNumber ? kHeight : kNameLineHeight);
    if (layout.countShown) {
        // Right after the name as drawn, shortened or not.
        const int x = kTextLeft + nameMetrics.horizontalAdvance(layout.name) + kCountGap;
        layout.countRect = QRect(x, 0, countWidth, layout.nameRect.height());
    }
    layout.phoneShown = !underNumber;
    layout.phone = QFontMetrics(lineFont()).elidedText(record.phoneNum, Qt::ElideRight, textRoom);
    layout.phoneRect = QRect(kTextLeft, kNameLineHeight, textRoom, kHeight - kNameLineHeight);
    return layout;
}

CallRecrodCell::CallRecrodCell(int style, QObject* parent) : QStyledItemDelegate(parent), style_(style) {}

QSize CallRecrodCell::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {320, kHeight};
}

QList<platform::ui::RowTexts::Text> CallRecrodCell::rowTexts(const QModelIndex& index) const {
    const Layout layout = layoutFor(CallRecordModel::recordOf(index), todayText());
    QList<Text> texts{{layout.name, layout.nameRect, nameFont()}};
    if (layout.countShown) texts.append({layout.count, layout.countRect, countFont()});
    if (layout.phoneShown) texts.append({layout.phone, layout.phoneRect, lineFont()});
    texts.append({layout.time, layout.timeRect, lineFont(), Qt::AlignRight | Qt::AlignVCenter});
    texts.append({accessory(), kAccessoryRect, accessoryFont(), Qt::AlignCenter});
    return texts;
}

void CallRecrodCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QRect r = option.rect;
    const Layout layout = layoutFor(CallRecordModel::recordOf(index), todayText());
    painter->save();
    painter->fillRect(r, (option.state & QStyle::State_Selected) ? QColor(217, 217, 217) : QColor(Qt::white));
    painter->setPen(QColor(228, 228, 228));
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->translate(r.topLeft());

    painter->setFont(nameFont());
    painter->setPen(Qt::black);
    painter->drawText(layout.nameRect, Qt::AlignLeft | Qt::AlignVCenter, layout.name);
    if (layout.countShown) {
        painter->setFont(countFont());
        painter->setPen(Qt::gray);
        painter->drawText(layout.countRect, Qt::AlignLeft | Qt::AlignVCenter, layout.count);
    }
    painter->setFont(lineFont());
    if (layout.phoneShown) {
        painter->setPen(Qt::gray);
        painter->drawText(layout.phoneRect, Qt::AlignLeft | Qt::AlignVCenter, layout.phone);
    }
    painter->setPen(QColor(0x14, 0x68, 0xc8));
    painter->drawText(layout.timeRect, Qt::AlignRight | Qt::AlignVCenter, layout.time);

    painter->setFont(accessoryFont());
    painter->setPen(hasDetailButton() ? QColor(0x14, 0x68, 0xc8) : QColor(0xaa, 0xaa, 0xaa));
    painter->drawText(kAccessoryRect, Qt::AlignCenter, accessory());
    painter->restore();
}
