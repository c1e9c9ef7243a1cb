#pragma once
#include "platform/ui/RowTexts.h"
#include "services/db/CallRecord.h"

#include <QRect>
#include <QStyledItemDelegate>

// Draws a row of the grouped call history: the name (with the call count
// when two or more), the number when it differs from the name, the time of
// the newest call (its date when that is not today) and, unless the list
// has style 1, the detail button that opens the number's calls. A name or
// number too long for the room before the time ends in "…", and the count
// follows the name as drawn.
class CallRecrodCell : public QStyledItemDelegate, public platform::ui::RowTexts {
    Q_OBJECT
public:
    static constexpr int kHeight = 45;
    static constexpr int kDetailX = 262;  // the detail button's area starts here
    static constexpr int kTextLeft = 10;
    static constexpr int kTextWidth = 180;  // the most the name and the number get
    static constexpr int kNameLineHeight = 25;
    static constexpr int kCountGap = 5;  // between the name as drawn and its count
    static constexpr int kTimeRight = 260;
    static constexpr int kTimeWidth = 80;  // at least; a wider date keeps its right edge
    static constexpr int kTimeGap = 8;     // kept clear before the time's text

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
    static QFont countFont();
    static QFont lineFont();  // the number and the time
    static Layout layoutFor(const CallRecord& record, const QString& today);

    explicit CallRecrodCell(int style, QObject* parent = nullptr);
    bool hasDetailButton() const { return style_ != 1; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QList<Text> rowTexts(const QModelIndex& index) const override;

private:
    QFont accessoryFont() const;
    QString accessory() const;

    static constexpr QRect kAccessoryRect{272, 0, 36, kHeight};
    int style_;
};
