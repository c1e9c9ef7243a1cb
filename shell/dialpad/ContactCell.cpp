/*
 * Paints each dial-pad result row directly: background by selection state, a bottom separator,
 * icon and call symbol from a shared picture cache, the elided name, then the number. The number
 * is drawn in up to three runs so the part matching the typed text is orange. Name, number and
 * typed text come from ContactResultsModel's display role, PhoneRole and TypedRole.
 */
#include "shell/dialpad/ContactCell.h"

#include "platform/core/Paths.h"
#include "shell/dialpad/ContactResultsModel.h"

#include <QPainter>
#include <QPixmap>

namespace {

const QPixmap& picture(const char* name, QSize size) {
    // Loaded once per program; every row shares them.
    static QHash<QString, QPixmap> cache;
    const QString key = QString::fromLatin1(name);
    auto it = cache.find(key);
    // A failed load is cached too, as a null pixmap, so a missing file is tried once and callers
    // skip null pictures.
    if (it == cache.end()) {
        QPixmap pixmap(platform::Paths::pathForResource(key, QStringLiteral("png")));
        // The key is the name alone, so the size given on the first request for a name is the one
        // kept.
        if (!pixmap.isNull()) pixmap = pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        it = cache.insert(key, pixmap);
    }
    return *it;
}

}  // namespace

ContactCell::ContactCell(QObject* parent) : QStyledItemDelegate(parent) {}

QSize ContactCell::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {320, kHeight};
}

QPair<int, int> ContactCell::matchRange(const QString& number, const QString& typed) {
    // Empty typed text counts as no match, since indexOf would find it at 0. Example: number
    // "13800" with typed "380" gives (1, 3).
    const qsizetype at = typed.isEmpty() ? -1 : number.indexOf(typed);
    return at < 0 ? QPair<int, int>{-1, 0} : QPair<int, int>{int(at), int(typed.size())};
}

void ContactCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QRect r = option.rect;
    // save and restore bracket the pen and font changes, so later rows and the view's own painting
    // are unaffected.
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(r, selected ? QColor(200, 200, 200) : QColor(250, 250, 250));
    painter->setPen(QColor(226, 226, 226));
    painter->drawLine(r.bottomLeft(), r.bottomRight());

    const QPixmap& icon = picture("contacts", {35, 35});
    if (!icon.isNull()) painter->drawPixmap(r.x() + 2, r.y() + 2, icon);
    const QPixmap& symbol = picture("symbol_call", {13, 15});
    if (!symbol.isNull()) painter->drawPixmap(r.x() + 190, r.y() + 12, symbol);

    QFont font = option.font;
    font.setPixelSize(14);
    painter->setFont(font);
    painter->setPen(Qt::black);
    const QString name = index.data(Qt::DisplayRole).toString();
    const QRect nameRect(r.x() + 40, r.y(), 150, r.height());
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(name, Qt::ElideRight, nameRect.width()));

    const QString phone = index.data(ContactResultsModel::PhoneRole).toString();
    const auto [start, length] = matchRange(phone, index.data(ContactResultsModel::TypedRole).toString());
    int x = r.x() + 205;
    // Centres the text vertically by balancing ascent and descent within the row.
    const int baseline = r.y() + (r.height() + painter->fontMetrics().ascent() - painter->fontMetrics().descent()) / 2;
    auto draw = [&](const QString& part, const QColor& colour) {
        painter->setPen(colour);
        painter->drawText(x, baseline, part);
        // Each run starts where the previous one ended, so the runs read as one number.
        x += painter->fontMetrics().horizontalAdvance(part);
    };
    if (start < 0) {
        draw(phone, Qt::black);
    } else {
        draw(phone.left(start), Qt::black);
        // Example: "13800" with match (1, 3) draws "1" black, "380" orange, "00" black.
        draw(phone.mid(start, length), QColor(0xf0, 0x78, 0x00));
        draw(phone.mid(start + length), Qt::black);
    }
    painter->restore();
}
