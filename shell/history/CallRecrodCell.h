#pragma once
#include "services/db/CallRecord.h"

#include <QRect>
#include <QStyledItemDelegate>

// Draws a row of the grouped call history: the name (with the call count
// when two or more), the number when it differs from the name, the time of
// the newest call (its date when that is not today) and, unless the list
// has style 1, the detail button that opens the number's calls.
class CallRecrodCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kHeight = 45;
    static constexpr int kDetailX = 262;  // the detail button's area starts here

    // Where and what each part of a row shows.
    struct Layout {
        QRect nameRect;
        QString name;
        bool phoneShown = false;
        QRect phoneRect;
        QString phone;
        bool countShown = false;
        QRect countRect;
        QString count;
        QRect timeRect;
        QString time;
    };
    static QFont nameFont();
    static Layout layoutFor(const CallRecord& record, const QString& today);

    explicit CallRecrodCell(int style, QObject* parent = nullptr);
    bool hasDetailButton() const { return style_ != 1; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int style_;
};
