#include "shell/history/CallRecordListCell.h"

#include "platform/core/Paths.h"
#include "services/state/Clock.h"
#include "shell/history/CallRecordModel.h"

#include <QPainter>
#include <QPixmap>

CallRecordListCell::Texts CallRecordListCell::textsFor(const CallRecord& record, const QString& today) {
    return {record.phoneNum, record.callTime, record.callDate == today ? QStringLiteral("今天") : record.callDate};
}

CallRecordListCell::CallRecordListCell(QObject* parent) : QStyledItemDelegate(parent) {}

QSize CallRecordListCell::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {300, kHeight};
}

void CallRecordListCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    static const QPixmap icon = [] {
        QPixmap p(platform::Paths::pathForResource(QStringLiteral("icon_systemcall_normal"), QStringLiteral("png")));
        return p.isNull() ? p : p.scaled(30, 30, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }();
    const QRect r = option.rect;
    const Texts texts =
        textsFor(CallRecordModel::recordOf(index), services::Clock::now().toString(QStringLiteral("yyyy-MM-dd")));
    painter->save();
    painter->fillRect(r, (option.state & QStyle::State_Selected) ? QColor(217, 217, 217) : QColor(Qt::white));
    painter->translate(r.topLeft());
    if (!icon.isNull()) painter->drawPixmap((45 - icon.width()) / 2, (45 - icon.height()) / 2, icon);
    QFont font;
    font.setPixelSize(14);
    painter->setFont(font);
    painter->setPen(Qt::black);
    painter->drawText(QRect(45, 0, 150, 20), Qt::AlignLeft | Qt::AlignVCenter, texts.name);
    painter->setPen(Qt::gray);
    painter->drawText(QRect(45, 20, 150, 20), Qt::AlignLeft | Qt::AlignVCenter, texts.time);
    painter->drawText(QRect(200, 0, 80, 45), Qt::AlignRight | Qt::AlignVCenter, texts.date);
    painter->restore();
}
