#pragma once
#include "services/db/CallRecord.h"

#include <QStyledItemDelegate>

// Draws a row of one number's calls: the number, the time and the date
// ("今天" for today).
class CallRecordListCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kHeight = 45;

    struct Texts {
        QString name;
        QString time;
        QString date;
    };
    static Texts textsFor(const CallRecord& record, const QString& today);

    explicit CallRecordListCell(QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
