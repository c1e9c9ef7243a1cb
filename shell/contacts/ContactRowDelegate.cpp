/*
 * Paints each row by the kind its model reports under KindRole: the customer-service button, a
 * grey section header or a name row. Headers are 22 pixels high and other rows 44, and button and
 * name rows turn grey while selected. Painting runs between save and restore so the fonts and pens
 * set for one row do not leak into the next.
 */
#include "shell/contacts/ContactRowDelegate.h"

#include "platform/core/Paths.h"
#include "shell/contacts/ContactListModel.h"

#include <QPainter>

namespace {
ContactListModel::RowKind kindOf(const QModelIndex& index) {
    const QVariant kind = index.data(ContactListModel::KindRole);
    // A model with no KindRole gives an invalid value, so its rows paint as names.
    return kind.isValid() ? static_cast<ContactListModel::RowKind>(kind.toInt()) : ContactListModel::RowKind::Person;
}
}  // namespace

ContactRowDelegate::ContactRowDelegate(QObject* parent)
    : QStyledItemDelegate(parent),
      serviceIcon_(platform::Paths::pathForResource(QStringLiteral("contact_10"), QStringLiteral("png"))) {}

QSize ContactRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // An option without a width still gets a size, 320 pixels wide.
    const int width = option.rect.width() > 0 ? option.rect.width() : 320;
    return {width, kindOf(index) == ContactListModel::RowKind::SectionHeader ? kHeaderHeight : kRowHeight};
}

void ContactRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    const QRect rect = option.rect;
    const bool pressed = option.state & QStyle::State_Selected;
    QFont font = option.font;
    switch (kindOf(index)) {
    case ContactListModel::RowKind::ServiceButton:
        paintServiceButton(painter, rect, pressed);
        break;
    case ContactListModel::RowKind::SectionHeader:
        painter->fillRect(rect, QColor(0xe8, 0xe8, 0xec));
        font.setPixelSize(14);
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(QColor(0x55, 0x55, 0x5a));
        painter->drawText(rect.adjusted(12, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
        break;
    case ContactListModel::RowKind::Person:
        painter->fillRect(rect, pressed ? QColor(0xd9, 0xd9, 0xd9) : QColor(Qt::white));
        font.setPixelSize(17);
        painter->setFont(font);
        painter->setPen(Qt::black);
        // Text stops kIndexMargin short of the right edge so names stay clear of the section index
        // strip; in a 320-wide row the elided text gets 320 - 15 - 22 = 283 pixels.
        painter->drawText(rect.adjusted(15, 0, -kIndexMargin, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight,
                                                            rect.width() - 15 - kIndexMargin));
        painter->setPen(QColor(0xdd, 0xdd, 0xe0));
        painter->drawLine(rect.left() + 15, rect.bottom(), rect.right(), rect.bottom());
        break;
    }
    painter->restore();
}

void ContactRowDelegate::paintServiceButton(QPainter* painter, const QRect& rect, bool pressed) const {
    painter->fillRect(rect, pressed ? QColor(0xd9, 0xd9, 0xd9) : QColor(Qt::white));
    // The 30-pixel icon, 7 pixels from the top, sits centred in the 44-pixel row: 7 + 30 + 7.
    const QRect icon(rect.left() + 12, rect.top() + 7, 30, 30);
    if (!serviceIcon_.isNull())
        painter->drawPixmap(icon, serviceIcon_.scaled(icon.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    QFont font = painter->font();
    font.setPixelSize(17);
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(Qt::black);
    // The label starts at 52, 10 pixels past the icon's right edge at 12 + 30.
    painter->drawText(rect.adjusted(52, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("400客服电话"));
    painter->setPen(QColor(0xdd, 0xdd, 0xe0));
    painter->drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
}
